#pragma once
// The question panel (pQuestion): recording of questions and information (the pending
// slots, where a newer request of a kind replaces an older one not yet shown, the queue of
// questions that wait for each other, and the context of the question on screen), shown by
// the ride display tick. Askers run on any thread; one mutex guards it all. The answers'
// rows (AnswerTable) call back into the part that asked: settings, connections, the run,
// uploads, the content cloud.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/StringLists.h"
#include "mainform/questions/ModalContext.h"

enum TMsgDlgType : std::uint8_t { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

// One queued question.
class TQuestionEntry {
public:
    // Fills the fields and logs "ModalResultObject (1)".
    TQuestionEntry(std::string text, int modalResultYes, int modalResultNo, TModalObject modalResultObject,
                   std::string modalResultString);

    std::string text;  // "|" for line breaks
    // The context handed to the answer (for the queued questions: the rider, not owned).
    TModalObject modalResultObject;
    std::string modalResultString;
    int modalResultYes;
    int modalResultNo;
};

// Owns its entries: removing one frees it (never a referenced object of its context).
class TQuestionQueue : public core::ObjectList<TQuestionEntry> {
public:
    TQuestionQueue() : core::ObjectList<TQuestionEntry>(true) {}
};

namespace mainform {

struct PendingQuestion {
    std::string text;
    int yes = 0;
    int no = 0;
};

struct PendingInfo {
    std::string text;
    TMsgDlgType type = mtInformation;
    int number = 0;
};

class QuestionSlots {
public:
    // ---- Recording (any thread; touches no control)
    // The question with its follow-up numbers and context replaces a pending one (whose
    // owned context object is freed).
    void showQuestion(const std::string& question, int modalFollowUpYes, int modalFollowUpNo,
                      TModalContext context = {});
    // The information with its kind and number (0 none, 1 the devices that failed to
    // connect) replaces a pending one.
    void showInfo2(const std::string& info, TMsgDlgType infoType, int thisShowInfoNo);

    // ---- Notices: information that must be read (a damaged file kept aside, files a save
    // could not write). They wait for each other and for the panel to be free; while one is
    // on screen no other request takes the panel. A text already waiting is not added again.
    void addNotice(const std::string& text);
    // The next notice, now on screen; nothing when none waits or one is on screen.
    std::optional<std::string> takeNotice();
    bool noticeOnScreen() const;
    // The notice on screen was closed.
    void noticeClosed();
    int noticeCount() const;

    // ---- The queue
    // Appends the entry and logs "Add Question to queue (" + the new count + ")".
    void addToQueue(std::unique_ptr<TQuestionEntry> entry);
    int queueCount() const;
    bool inQuestionQueue() const;
    void setInQuestionQueue(bool value);
    // Queue step: when entries wait, none taken from the queue is open and the workout list
    // has been read once, the first entry becomes the pending question (its first " ."
    // made "."), with its context, and leaves the queue. True when it did.
    bool queueStep(bool firstReadExercisesDone);

    // ---- Display side (UI thread)
    // The pending information, its flag cleared; nothing when none is pending.
    std::optional<PendingInfo> takeInfo();
    // The pending question, its flag cleared and its context moved to the question on
    // screen; nothing when none is pending.
    std::optional<PendingQuestion> takeQuestion();
    // Drops a pending information of that number (never shown); true when it was pending.
    bool dropPendingInfo(int infoNo);
    int showInfoNo() const;
    void setShowInfoNo(int value);
    bool processShowQuestion() const;
    bool processShowInfo() const;

    // ---- Context of the question on screen (the answers run on the UI thread)
    std::string modalResultString() const;
    void setModalResultString(std::string value);
    // The object as T, checked: empty or another kind logs one line and gives null.
    template <class T>
    T* modalResultObjectAs(int followUp) const {
        std::lock_guard lock(mutex_);
        return checkedModalObject<T>(modalResultObject_, followUp);
    }
    // Logs "ModalResultObject (n)" and hands an owned object over (null for another kind,
    // which stays).
    template <class T>
    std::unique_ptr<T> takeModalResultObject(int logNo) {
        logModalResultObject(logNo);
        std::lock_guard lock(mutex_);
        return takeModalObject<T>(modalResultObject_);
    }
    // Logs "ModalResultObject (n)" and forgets the object (an owned one is freed).
    void clearModalResultObject(int logNo);
    // Sets the object directly (logs "ModalResultObject (n)").
    void setModalResultObject(TModalObject object, int logNo);
    const char* modalResultObjectKind() const;

    // ---- Read and set by the question panel's answers
    // The question recorded last, shown or still pending (the Tip button asks it again).
    PendingQuestion lastRecordedQuestion() const;
    // As clearModalResultObject with a mark that is not a plain number ("134c").
    void clearModalResultObject(const std::string& logMark);
    bool hasModalResultObject() const;

private:
    void recordQuestion(const std::string& question, int yes, int no, TModalContext context);
    static void logModalResultObject(int logNo);

    mutable std::mutex mutex_;
    std::string showQuestionText_;
    int showQuestionYes_ = 0;
    int showQuestionNo_ = 0;
    bool processShowQuestion_ = false;
    TModalContext showQuestionContext_;
    std::string showInfoText_;
    TMsgDlgType showInfoType_ = mtInformation;
    int showInfoNo_ = 0;
    bool processShowInfo_ = false;
    TQuestionQueue questionQueue_;
    std::deque<std::string> notices_;
    bool noticeOnScreen_ = false;
    bool inQuestionQueue_ = false;
    TModalObject modalResultObject_;
    std::string modalResultString_;
};

}  // namespace mainform
