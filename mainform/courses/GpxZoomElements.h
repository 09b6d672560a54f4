#pragma once
// The GPX zoom strip's bars, labels and position line, made once at start-up.

class TPedalzonF;

namespace mainform {

void createRGPXZoomElements(TPedalzonF& form);

}  // namespace mainform
