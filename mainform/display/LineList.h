#pragma once
// A list of line controls that owns them: clearing it (or destroying it) frees the lines,
// which leave their parents. curWidth is the area width at which they were last placed.

#include <cstddef>
#include <vector>

#include "ui/Control.h"

class TLineList {
public:
    TLineList() = default;
    ~TLineList() { clear(); }
    TLineList(const TLineList&) = delete;
    TLineList& operator=(const TLineList&) = delete;

    float curWidth = 0;

    void add(ui::Line* line) { lines_.push_back(line); }
    void clear() {
        std::vector<ui::Line*> lines;
        lines.swap(lines_);
        for (ui::Line* line : lines) delete line;
    }
    std::size_t count() const { return lines_.size(); }
    ui::Line* operator[](std::size_t index) const { return lines_[index]; }
    auto begin() const { return lines_.begin(); }
    auto end() const { return lines_.end(); }

private:
    std::vector<ui::Line*> lines_;
};
