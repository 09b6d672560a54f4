/*
 * Holds the pending question, the pending information, a queue of waiting questions, a notice list
 * and the context object of the question on screen, all behind one mutex, so askers on any thread
 * can record while the UI thread takes. A question reaches the pending slot through showQuestion
 * or queueStep, both via recordQuestion. takeQuestion then clears the flag and moves its context
 * into modalResultObject_, which the answers read or take. Notices are shown one at a time:
 * takeNotice marks one on screen and noticeClosed frees the slot. A replaced object is moved into
 * a local declared before the lock, so it is destroyed after the lock is released.
 */
#include "mainform/questions/QuestionSlots.h"

#include <algorithm>

#include "core/MyLog.h"

// The log line is written for every entry built, whether it is queued or not.
TQuestionEntry::TQuestionEntry(std::string ptext, int pmodalResultYes, int pmodalResultNo,
                               TModalObject pmodalResultObject, std::string pmodalResultString)
    : text(std::move(ptext)),
      modalResultObject(std::move(pmodalResultObject)),
      modalResultString(std::move(pmodalResultString)),
      modalResultYes(pmodalResultYes),
      modalResultNo(pmodalResultNo) {
    mlog::info("ModalResultObject (1)");
}

namespace mainform {

namespace {

// Gives a name for each kind a TModalObject may hold, the empty state being "none". std::visit
// needs an overload that matches every alternative, or the call does not compile.
struct KindVisitor {
    const char* operator()(std::monostate) const { return "none"; }
    const char* operator()(TRider*) const { return modalKindName<TRider>(); }
    const char* operator()(TDevice*) const { return modalKindName<TDevice>(); }
    const char* operator()(ui::Control*) const { return modalKindName<ui::Control>(); }
    template <class T>
    const char* operator()(const std::unique_ptr<T>&) const {
        return modalKindName<T>();
    }
};

}  // namespace

const char* modalObjectKind(const TModalObject& object) { return std::visit(KindVisitor{}, object); }

// Example: followUp 42, expected "rider" and an empty object give "Answer 42: expected a rider as
// ModalResultObject, found none; skipped".
void logWrongModalObject(const TModalObject& object, const char* expected, int followUp) {
    mlog::info("Answer " + std::to_string(followUp) + ": expected a " + expected + " as ModalResultObject, found " +
               modalObjectKind(object) + "; skipped");
}

// The caller must hold mutex_. A pending question not yet taken is overwritten, and the set flag
// lets takeQuestion pick up the new one.
void QuestionSlots::recordQuestion(const std::string& question, int yes, int no, TModalContext context) {
    showQuestionText_ = question;
    showQuestionYes_ = yes;
    showQuestionNo_ = no;
    showQuestionContext_ = std::move(context);
    processShowQuestion_ = true;
}

void QuestionSlots::showQuestion(const std::string& question, int modalFollowUpYes, int modalFollowUpNo,
                                 TModalContext context) {
    // The replaced context is freed outside the lock.
    TModalContext replaced;
    {
        std::lock_guard lock(mutex_);
        // The old context is moved out first so that its owned object dies with replaced, after
        // the lock_guard has released mutex_.
        replaced = std::move(showQuestionContext_);
        recordQuestion(question, modalFollowUpYes, modalFollowUpNo, std::move(context));
    }
}

void QuestionSlots::showInfo2(const std::string& info, TMsgDlgType infoType, int thisShowInfoNo) {
    // There is no queue for information: a second call before takeInfo replaces the text, type and
    // number.
    std::lock_guard lock(mutex_);
    showInfoText_ = info;
    showInfoType_ = infoType;
    processShowInfo_ = true;
    showInfoNo_ = thisShowInfoNo;
}

void QuestionSlots::addNotice(const std::string& text) {
    {
        std::lock_guard lock(mutex_);
        // Only waiting notices are compared. The one on screen has already left the deque, so an
        // equal text is added again.
        if (std::find(notices_.begin(), notices_.end(), text) != notices_.end()) return;
        notices_.push_back(text);
    }
    // The log runs after the lock is released, and only for texts actually added.
    mlog::info("Notice: " + text);
}

std::optional<std::string> QuestionSlots::takeNotice() {
    std::lock_guard lock(mutex_);
    // Nothing is handed out until noticeClosed clears noticeOnScreen_.
    if (noticeOnScreen_ || notices_.empty()) return std::nullopt;
    std::string text = std::move(notices_.front());
    notices_.pop_front();
    noticeOnScreen_ = true;
    return text;
}

bool QuestionSlots::noticeOnScreen() const {
    std::lock_guard lock(mutex_);
    return noticeOnScreen_;
}

void QuestionSlots::noticeClosed() {
    std::lock_guard lock(mutex_);
    noticeOnScreen_ = false;
}

int QuestionSlots::noticeCount() const {
    std::lock_guard lock(mutex_);
    // The notice on screen is counted too: two waiting and one shown give 3.
    return static_cast<int>(notices_.size()) + (noticeOnScreen_ ? 1 : 0);
}

void QuestionSlots::addToQueue(std::unique_ptr<TQuestionEntry> entry) {
    // A null entry is ignored without a log line.
    if (!entry) return;
    int count;
    {
        std::lock_guard lock(mutex_);
        // Ownership passes to the queue, which frees an entry when it is removed.
        questionQueue_.add(entry.release());
        count = questionQueue_.count();
    }
    mlog::info("Add Question to queue (" + std::to_string(count) + ")");
}

int QuestionSlots::queueCount() const {
    std::lock_guard lock(mutex_);
    return questionQueue_.count();
}

bool QuestionSlots::inQuestionQueue() const {
    std::lock_guard lock(mutex_);
    return inQuestionQueue_;
}

void QuestionSlots::setInQuestionQueue(bool value) {
    std::lock_guard lock(mutex_);
    inQuestionQueue_ = value;
}

bool QuestionSlots::queueStep(bool firstReadExercisesDone) {
    TModalContext replaced;
    std::lock_guard lock(mutex_);
    // All three must hold: something is queued, no queued question is open, and the workout list
    // has been read once. inQuestionQueue_ becomes false again only through setInQuestionQueue.
    if (questionQueue_.empty() || inQuestionQueue_ || !firstReadExercisesDone) return false;
    mlog::info("show Question from Queue (" + std::to_string(questionQueue_.count()) + ")");
    inQuestionQueue_ = true;
    mlog::info("ModalResultObject (17)");
    // extract(0) takes the entry out of the owning queue, so the unique_ptr frees it on return,
    // after its object has been moved into the context.
    std::unique_ptr<TQuestionEntry> entry(questionQueue_.extract(0));
    std::string text = entry->text;
    // Only the first " ." is replaced: "A . B ." becomes "A. B .".
    if (const auto pos = text.find(" ."); pos != std::string::npos) text.replace(pos, 2, ".");
    // As in showQuestion, the old context goes to replaced, which is declared before the
    // lock_guard and so is destroyed after the unlock.
    replaced = std::move(showQuestionContext_);
    recordQuestion(text, entry->modalResultYes, entry->modalResultNo,
                   TModalContext{std::move(entry->modalResultObject), entry->modalResultString});
    return true;
}

std::optional<PendingInfo> QuestionSlots::takeInfo() {
    std::lock_guard lock(mutex_);
    // Only the flag is cleared. The number stays, so showInfoNo still reports the information last
    // taken.
    if (!processShowInfo_) return std::nullopt;
    processShowInfo_ = false;
    return PendingInfo{showInfoText_, showInfoType_, showInfoNo_};
}

std::optional<PendingQuestion> QuestionSlots::takeQuestion() {
    // previous is declared before the lock, so the replaced object is freed after unlocking.
    TModalObject previous;
    std::lock_guard lock(mutex_);
    if (!processShowQuestion_) return std::nullopt;
    processShowQuestion_ = false;
    previous = std::move(modalResultObject_);
    modalResultObject_ = std::move(showQuestionContext_.object);
    // The context is reset explicitly, because a moved-from variant keeps its alternative and a
    // moved-from string is not guaranteed to be empty.
    showQuestionContext_.object = std::monostate{};
    modalResultString_ = std::move(showQuestionContext_.text);
    showQuestionContext_.text.clear();
    return PendingQuestion{showQuestionText_, showQuestionYes_, showQuestionNo_};
}

bool QuestionSlots::dropPendingInfo(int infoNo) {
    std::lock_guard lock(mutex_);
    // The drop happens only when the pending information has that number; a newer one with another
    // number survives.
    if (!processShowInfo_ || showInfoNo_ != infoNo) return false;
    processShowInfo_ = false;
    showInfoNo_ = 0;
    return true;
}

int QuestionSlots::showInfoNo() const {
    std::lock_guard lock(mutex_);
    return showInfoNo_;
}

void QuestionSlots::setShowInfoNo(int value) {
    std::lock_guard lock(mutex_);
    showInfoNo_ = value;
}

bool QuestionSlots::processShowQuestion() const {
    std::lock_guard lock(mutex_);
    return processShowQuestion_;
}

bool QuestionSlots::processShowInfo() const {
    std::lock_guard lock(mutex_);
    return processShowInfo_;
}

std::string QuestionSlots::modalResultString() const {
    std::lock_guard lock(mutex_);
    return modalResultString_;
}

void QuestionSlots::setModalResultString(std::string value) {
    std::lock_guard lock(mutex_);
    modalResultString_ = std::move(value);
}

void QuestionSlots::logModalResultObject(int logNo) {
    mlog::info("ModalResultObject (" + std::to_string(logNo) + ")");
}

void QuestionSlots::clearModalResultObject(int logNo) {
    logModalResultObject(logNo);
    TModalObject previous;
    std::lock_guard lock(mutex_);
    previous = std::move(modalResultObject_);
    modalResultObject_ = std::monostate{};
}

void QuestionSlots::setModalResultObject(TModalObject object, int logNo) {
    logModalResultObject(logNo);
    TModalObject previous;
    std::lock_guard lock(mutex_);
    previous = std::move(modalResultObject_);
    modalResultObject_ = std::move(object);
}

PendingQuestion QuestionSlots::lastRecordedQuestion() const {
    std::lock_guard lock(mutex_);
    return PendingQuestion{showQuestionText_, showQuestionYes_, showQuestionNo_};
}

void QuestionSlots::clearModalResultObject(const std::string& logMark) {
    mlog::info("ModalResultObject (" + logMark + ")");
    TModalObject previous;
    // Works like the numbered overload, but logs a text mark in place of a number.
    std::lock_guard lock(mutex_);
    previous = std::move(modalResultObject_);
    modalResultObject_ = std::monostate{};
}

bool QuestionSlots::hasModalResultObject() const {
    std::lock_guard lock(mutex_);
    // A stored null pointer still counts as present; only the empty state counts as none.
    return !std::holds_alternative<std::monostate>(modalResultObject_);
}

const char* QuestionSlots::modalResultObjectKind() const {
    std::lock_guard lock(mutex_);
    return modalObjectKind(modalResultObject_);
}

}  // namespace mainform
