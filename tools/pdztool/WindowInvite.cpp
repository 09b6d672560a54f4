// `invite CODE`: opens the invitation of a new group session for CODE, as the window does
// once the code check found the code free (the check itself needs a reachable cloud store).

#include <string>

#include "mainform/remote/InvitePart.h"
#include "tools/pdztool/WindowRun.h"

namespace windowscenario {

namespace {

Line inviteLine() {
    Line line;
    line.pattern = {"invite"};
    line.words = 2;
    line.usage = "invite CODE";
    line.check = [](const Step& s, const Paths&) {
        const std::string& code = s.words[1];
        need(code.size() == 5 && code[0] == 'q', "invite CODE (\"q\" and four characters)");
    };
    line.run = [](Run& run, const Step& s) { mainform::invite::showInvitePanel(run.form(), s.words[1]); };
    return line;
}

const bool registered = registerLine(inviteLine());

}  // namespace

}  // namespace windowscenario
