/*
 * Keeps the answer rows in a map keyed by follow-up number and answer, so one row can serve
 * several numbers and a lookup yields a pointer into the map.
 */
#include "mainform/questions/AnswerTable.h"

namespace mainform {

void AnswerTable::add(std::initializer_list<int> numbers, Answer answer, const AnswerRow& row) {
    for (int n : numbers) {
        if (row) rows_[{n, answer}] = row;
        else rows_.erase({n, answer});
    }
}

const AnswerRow* AnswerTable::find(int number, Answer answer) const {
    const auto it = rows_.find({number, answer});
    return it == rows_.end() ? nullptr : &it->second;
}

}  // namespace mainform
