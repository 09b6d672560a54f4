#pragma once
// The rows of the question panel's answers: for each follow-up number and answer (Yes, No,
// OK) the action that runs after the answer's common steps. Filled on the UI thread while
// the form is built and by the parts that ask the questions.

#include <functional>
#include <initializer_list>
#include <map>
#include <utility>

namespace ui {
class Control;
}

namespace mainform {

enum class Answer { Yes, No, OK };

// The sender of the answer (the pressed button, the remote's button or a deferred action's
// control) and the follow-up number the row was chosen by.
using AnswerRow = std::function<void(ui::Control* sender, int followUp)>;

class AnswerTable {
public:
    // A later registration of a number replaces the earlier one; an empty row removes it.
    void add(std::initializer_list<int> numbers, Answer answer, const AnswerRow& row);
    // The row of the number, or null.
    const AnswerRow* find(int number, Answer answer) const;

private:
    std::map<std::pair<int, Answer>, AnswerRow> rows_;
};

}  // namespace mainform
