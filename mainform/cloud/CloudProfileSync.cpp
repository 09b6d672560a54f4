// The profile-sync panel on the window: the e-mail check that guards it, loading the rider
// rows, its host (link updates, profile writes, riders taken over from the cloud) and the
// answers of the code question.

#include <random>

#include "core/ConfigUtils.h"
#include "core/Crypt.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsIds.h"
#include "forms/ProfileSync.h"
#include "mainform/cloud/CloudStorePart.h"
#include "mainform/cloud/ContentCloud.h"
#include "mainform/cloud/ProfileSyncHost.h"
#include "mainform/settings/SettingsSave.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "model/Rider.h"

namespace oc = online::cloud;

namespace {

// Trims spaces and tabs from both ends and lowercases only ASCII A to Z, so " AbC\t" becomes
// "abc". Used for case- and blank-insensitive comparison of typed codes and e-mail addresses.
std::string lowerTrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(0, 1);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Config saving is switched on with 1 before the save click runs with no sender, so the save
// happens after it is enabled.
void saveConfig(TPedalzonF& form) {
    mainform::settings::configSaveEnabled(form, 1);
    mainform::settings::btConfigSaveClick(form, nullptr);
}

}  // namespace

ProfileSyncHost::ProfileSyncHost(CloudStorePart& part) : part_(part), form_(part.form) {}
// The computer id of the cloud helper serves as the name the panel shows for this machine.
std::string ProfileSyncHost::computerName() { return part_.myCloudHelper->computerId(); }
ui::BitmapPtr ProfileSyncHost::gridBitmap(const std::string& name) { return form_.getBitmap(name); }
// Sets the table state to UPDATE_SYNC before anything is sent. Each row id becomes text, so {12,
// 40} updates rows "12" and "40" with "linkedRiderId=" plus the given id. With no ids it returns
// after setting the state and sends nothing.
void ProfileSyncHost::updateLinks(const std::vector<std::int64_t>& rowIds, const std::string& linkedRiderId) {
    TMyCloudHelper& h = *part_.myCloudHelper;
    h.curRiderDSTable = TCSRiderDSTable::UPDATE_SYNC;
    std::vector<std::string> ids;
    for (std::int64_t id : rowIds) ids.push_back(std::to_string(id));
    if (ids.empty()) return;
    part_.csRiderDS->Update(ids, {"linkedRiderId=" + linkedRiderId});
}
// The default e-mail is stored for the write step before the rider XML goes out through the store
// part.
void ProfileSyncHost::sendRiderXML(TRider* rider) {
    part_.myCloudHelper->syncRiderInfoAfterWriteEmail = form_.connections.getDefaultEmail();
    part_.sendRiderXMLImpl(rider);
}
bool ProfileSyncHost::syncRiderInfo() { return form_.syncRiderInfo; }
// The flag is kept on the window, stored under "SyncRiderInfo" and written to the config file at
// once.
void ProfileSyncHost::setSyncRiderInfo(bool on) {
    form_.syncRiderInfo = on;
    form_.configList.storeBooleanValue("SyncRiderInfo", on);
    saveConfig(form_);
}
// True as soon as one rider has a non-empty syncRider. With no rider list it is false.
bool ProfileSyncHost::anyRiderLinked() {
    if (form_.riderList)
        for (const TRider* r : *form_.riderList)
            if (!r->syncRider.empty()) return true;
    return false;
}
void ProfileSyncHost::createRiders(const std::vector<const oc::CloudRow*>& chosen, bool synchronize) {
    part_.createRidersFromRows(chosen, synchronize);
}
// The background is hidden only on request. Outside initial setup the connections page comes back.
// In initial setup the rider greeting is flagged and the wizard panel is shown instead.
void ProfileSyncHost::closed(bool hideBackground, bool initialSetup) {
    if (hideBackground && form_.rBackground) form_.rBackground->visible = false;
    if (!initialSetup) {
        if (ui::Control* page = form_.findChild("pConnections")) page->visible = true;
        return;
    }
    form_.doDisplayRiderHello = true;
    if (ui::Control* wizard = form_.findChild("pWizard")) form_.showPanel(wizard);
}

// Wires the cloud hooks to this part; the show hook maps true to 1 (show the panel) and false to 0
// (query the rows first). It loads the stored verified address and routes the Yes answer of
// question 134 to the code check.
void CloudStorePart::bindProfileSync() {
    ContentCloud& c = form.contentCloud;
    c.showProfileSync = [this](TRider* rider, bool value) { showProfileSyncImpl(rider, value ? 1 : 0); };
    form.groupRemote.btSyncCloseClick = [this](ui::Control* sender) {
        if (profileSyncForm) profileSyncForm->btSyncCloseClick(sender);
    };
    verifiedEmailAddress = form.configList.getStringValue("VerifiedEmailAddress", "");
    form.registerAnswer({134}, mainform::Answer::Yes, [this](ui::Control*, int) { answerVerificationCode(); });
}

// Compares the trimmed text the rider typed with the stored code. On a mismatch it asks question
// 134 again with the same rider and code, so the rider can retry without a new mail being sent. On
// a match it stores the rider's encrypted address as verified and saves the connections. It also
// keeps the address for the whole tool when it equals the tool's e-mail address, ignoring case and
// blanks. Then it starts the row query with value 0.
void CloudStorePart::answerVerificationCode() {
    const std::string typed = lowerTrim(form.eQuestion ? form.eQuestion->text : std::string());
    TRider* rider = form.questions.modalResultObjectAs<TRider>(134);
    if (typed != form.questions.modalResultString()) {
        form.showQuestion(translation::get(2290, "Wrong code, please check your email again:"), 134, 134,
                          TModalContext{rider, form.questions.modalResultString()});
        return;
    }
    // A match with no rider object stored ends here, and nothing is marked verified.
    if (!rider) return;
    rider->verifiedEmail = Crypt::encrypt(rider->email, Crypt::kTokenKey);
    // The stored rider object is released before the save and the query that follow.
    form.questions.clearModalResultObject("134b");
    form.sensorIntake.enableConnectionsSave();
    form.connections.btConnectionsSaveClick(nullptr);
    if (lowerTrim(rider->email) == lowerTrim(form.settingsHelp.toolEmailAddress)) {
        verifiedEmailAddress = rider->verifiedEmail;
        form.configList.storeStringValue("VerifiedEmailAddress", verifiedEmailAddress);
        saveConfig(form);
    }
    showProfileSyncImpl(rider, 0);
}

// With a rider whose address is neither in its own verified token nor in the tool's verified
// address, it mails a code and returns. Otherwise value 0 starts the row query, and any other
// value builds the panel when needed and shows it. A null rider skips the address check.
void CloudStorePart::showProfileSyncImpl(TRider* rider, int value) {
    TMyCloudHelper& h = *myCloudHelper;
    if (rider) {
        const std::string email = rider->email;
        if (Crypt::decrypt(rider->verifiedEmail, Crypt::kTokenKey) != email &&
            Crypt::decrypt(verifiedEmailAddress, Crypt::kTokenKey) != email) {
            // A four-digit code goes to the rider's address; the answer checks it.
            std::random_device device;
            // Leading zeros pad the number to four digits, so 42 becomes "0042" and 1000 stays
            // "1000".
            const int number = std::uniform_int_distribution<int>(0, 1000)(device);
            std::string code = std::to_string(number);
            while (code.size() < 4) code.insert(code.begin(), '0');
            // The code and the rider are stored as the modal result, and answerVerificationCode
            // reads them back.
            form.questions.setModalResultString(code);
            form.questions.setModalResultObject(rider, 0);
            mlog::info("ModalResultObject (134a)");
            mainform::MailRequest mail;
            mail.to = email;
            mail.replyTo = form.configList.getStringValue("SupportEmail", "");
            mail.subject = translation::get(2582, "Pedalzon-Email-Verification");
            mail.htmlBody = translation::get(2288, "Please input the code") + " " + code + " " +
                            translation::get(2583, "in Pedalzon-App to confirm that this is your email-address:") +
                            " " + email;
            // The callback captures the rider pointer, the address and the code. It shows question
            // 134 whether the mail went out or not. On failure the error text follows "||".
            form.settingsHelp.sendEmail(mail, [this, rider, email, code](bool ok, const std::string& error) {
                const std::string text =
                    ok ? translation::get(2771,
                                          "Please verify your email-address to synchronize the user-profile from the "
                                          "cloud. So we send you a verification-code per eMail to input there") +
                             " (" + email + "):"
                       : translation::get(2772,
                                          "Can't send the verification-email to synchronize the user-profile token in "
                                          "the cloud:") +
                             " " + email + "||" + error;
                form.showQuestion(text, 134, 134, TModalContext{rider, code});
            });
            return;
        }
    }
    if (value == 0) {
        // The panel lists the rows of a sync query: other queries leave other rows behind.
        h.doShowProfileSync = true;
        // The rider id is kept so that profileSyncRowsArrived can find the rider again when the
        // rows come back.
        profileSyncRiderId = rider ? rider->riderID : std::string();
        h.syncRiderInfoAfterWriteEmail = form.connections.getDefaultEmail();
        // The query goes out for the default e-mail, with false as its second argument.
        h.syncRiderInfo(form.connections.getDefaultEmail(), false);
        return;
    }
    // The panel form and its host are created once, on first display. The host is owned by this
    // part, and the form is embedded in the window layout while hidden. groupRemote gets the same
    // panel pointer.
    if (!profileSyncForm) {
        profileSyncHost = std::make_unique<ProfileSyncHost>(*this);
        profileSyncForm = std::make_unique<TFProfileSync>(mainform::formFile("FProfileSync"));
        profileSyncForm->mainForm = profileSyncHost.get();
        if (profileSyncForm->pProfileSync) profileSyncForm->pProfileSync->visible = false;
        if (form.layout) ui::Form::embedForm(form.layout, profileSyncForm.get());
        form.groupRemote.pProfileSync = profileSyncForm->pProfileSync;
    }
    TFProfileSync& f = *profileSyncForm;
    // Window size is divided by the layout scale, with a zero or negative scale treated as 1. A
    // width of 1920 at scale 1.5 gives 1280.
    const ui::SizeF scale = form.layout ? form.layout->scale() : ui::SizeF{1, 1};
    f.myResizeTab(form.width / (scale.width > 0 ? scale.width : 1), form.height / (scale.height > 0 ? scale.height : 1));
    // Read before displayBackground, so the connections page is hidden only when the background
    // was already showing.
    const bool backgroundShown = form.rBackground && form.rBackground->visible;
    // A null rider is passed as its own flag. The grids draw from the entities of the rider data
    // set.
    f.translate(rider, true, rider == nullptr, &csRiderDS->Entities, form.getBitmap("Add4"), form.getBitmap("Minus4"));
    if (f.pProfileSync) {
        // Brought to the front before and after the background is displayed and the panel made
        // visible, so the panel ends up on top.
        f.pProfileSync->bringToFront();
        if (backgroundShown)
            if (ui::Control* page = form.findChild("pConnections")) page->visible = false;
        form.displayBackground();
        f.pProfileSync->visible = true;
        f.pProfileSync->bringToFront();
    }
    mlog::info("showProfileSync: done");
}

// Clears the pending-show flag and looks up the rider saved for this query, then forgets the id
// whether or not the query worked. A failed query shows the error. A successful one shows the
// panel with value 1.
void CloudStorePart::profileSyncRowsArrived(const oc::CloudResult& result) {
    TMyCloudHelper& h = *myCloudHelper;
    h.doShowProfileSync = false;
    TRider* rider = form.riderList && !profileSyncRiderId.empty() ? form.riderList->getRider(profileSyncRiderId) : nullptr;
    profileSyncRiderId.clear();
    if (!result.success) {
        form.showInfo(translation::get(2773, "Can't query user profile list") + ": " + result.resultString, mtError);
        return;
    }
    showProfileSyncImpl(rider, 1);
}

// Adds one rider per chosen row and activates the first. When synchronize is false the row's
// profile is taken over: rider id, row id and links are copied. When it is true the row is linked
// to a new local rider. Each row also queues a cloud update, and the queued writes start once all
// rows are added.
void CloudStorePart::createRidersFromRows(const std::vector<const oc::CloudRow*>& chosen, bool synchronize) {
    TMyCloudHelper& h = *myCloudHelper;
    if (!form.riderList) form.riderList = std::make_unique<TRiderList>();
    // Dates and times in the profile text are read as "yyyy-mm-dd" and "hh:nn".
    TFormatSettings fs;
    fs.dateSeparator = '-';
    fs.timeSeparator = ':';
    fs.shortDateFormat = "yyyy-mm-dd";
    fs.shortTimeFormat = "hh:nn";
    int n = 0;
    for (const oc::CloudRow* row : chosen) {
        ++n;
        auto rider = std::make_unique<TRider>();
        rider->riderDetailsList = std::make_unique<TRiderDetailsList>(true);
        rider->sendRiderXML = true;
        rider->updateDisplay = true;
        std::string second;
        if (!synchronize) {
            rider->riderID = row->value("riderId");
            rider->dbID = std::to_string(row->id);
            rider->syncRider = row->value("linkedRiderId");
            // Set for each row from the same synchronize flag, so all rows agree.
            // initialCreateAnswered reads it once the queue is empty.
            h.dbUpdateList.processSendRiderXML = false;
        } else {
            // One new id per chosen profile: rider ids stay unique in the riders list.
            rider->riderID = TStringUtils::newGUIDString();
            const std::string linked = row->value("linkedRiderId");
            rider->syncRider = linked.empty() ? rider->riderID + "," + row->value("riderId") : linked + "," + rider->riderID;
            h.dbUpdateList.processSendRiderXML = true;
        }
        h.updateFromRiderInfo(rider.get(), row->value("riderInfo"), row->value("workoutplanInfo"), fs,
                              row->value("lastUpdate"), true);
        TRider* added = rider.release();
        form.riderList->add(added);
        // Only the first two rows affect the screen: the first is activated through the wizard
        // checkbox tagged with its id, and the second is shown in slot 1. Later rows are only
        // added.
        if (n == 1) {
            if (ui::Control* box = form.findChild("iWizardRider1Check")) box->tagString = added->riderID;
            form.settingsHelp.btActivateRiderClick(form.findChild("iWizardRider1Check"));
        } else if (n == 2) {
            form.sensorIntake.displayRider(added, 1);
        }
        // With synchronize the row's link is rewritten; without it the row is claimed for this
        // computer with its id and hardware info.
        if (synchronize)
            h.dbUpdateList.emplace_back(std::to_string(row->id), "linkedRiderId=" + added->syncRider, "");
        else
            h.dbUpdateList.emplace_back(std::to_string(row->id), "computerId=" + h.computerId(), "hwInfo=" + form.hwInfo);
    }
    // The state must be INITIAL_CREATE before the writes start, and initialCreateAnswered handles
    // the answers.
    h.curRiderDSTable = TCSRiderDSTable::INITIAL_CREATE;
    h.processRiderDBCreate();
}

// A failed write is only logged. While queued updates remain, the next write is started and
// nothing else happens. Once the queue is empty the connections are saved. Then either the new
// riders' XML is sent and shown after writing, or the first profile input opens with a note to
// reconnect sensors.
void CloudStorePart::initialCreateAnswered(const oc::CloudResult& result) {
    TMyCloudHelper& h = *myCloudHelper;
    if (!result.success) mlog::info("csRider-Sync-Update not successful: " + result.resultString);
    if (!h.dbUpdateList.empty()) {
        h.processRiderDBCreate();
        return;
    }
    form.sensorIntake.enableConnectionsSave();
    form.connections.btConnectionsSaveClick(nullptr);
    if (h.dbUpdateList.processSendRiderXML) {
        h.displayRiderAfterWrite = true;
        h.syncRiderInfoAfterWrite = false;
        sendRiderXMLImpl(nullptr);
    } else {
        form.connections.inputFirstUserProfile(nullptr);
        form.showInfo(translation::get(2776, "Due to technical reasons you have to reconnect the sensor(s)."),
                      mtInformation);
    }
}

// A failed link update is logged and reported, and nothing is saved. On success the connections
// are saved and the open panel refills its grids.
void CloudStorePart::updateSyncAnswered(const oc::CloudResult& result) {
    if (!result.success) {
        mlog::info("csRider-Sync-Update not successful: " + result.resultString);
        form.showInfo(translation::get(2770, "Can´t store user profile update for synchronization setting."), mtError);
        return;
    }
    form.sensorIntake.enableConnectionsSave();
    form.connections.btConnectionsSaveClick(nullptr);
    if (profileSyncForm) profileSyncForm->fillGrids(false);
}

// Defaulted in this file, after the includes of the panel form and host types this part owns.
CloudStorePart::~CloudStorePart() = default;
