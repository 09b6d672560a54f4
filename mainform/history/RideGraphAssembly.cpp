/*
 * Builds the result page's pictures of one ride from a locked deep copy of it. graphLayout turns
 * the ride's sums and the eight check boxes into present and shown kinds. render then draws one of
 * three things: a single combined panel, stacked single-kind panels through displayTrainingRect,
 * or the compressed view's power curve through CompressedGraph. When the ride has level counter
 * lists and the panels aren't folded, render also draws heart-rate and power or pace level panels
 * beside the graph and updates their labels. The fitness test's estimate is appended to the power
 * texts and can leave a threshold offer in RideStorage, unless an upload question is pending.
 */
#include "mainform/history/RideGraphAssembly.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/Clock.h"
#include "core/MyLog.h"
#include "core/PerformanceInfo.h"
#include "core/StringUtilsDate.h"
#include "forms/EmailUtils.h"
#include "mainform/connections/Connections.h"
#include "mainform/history/RideHistory.h"
#include "mainform/history/RideHistoryResult.h"
#include "mainform/history/RideStorage.h"
#include "mainform/library/WorkoutLibrary.h"
#include "mainform/questions/ModalContext.h"
#include "mainform/settings/MailRequest.h"
#include "mainform/settings/SettingsHelp.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/UpdateLists.h"
#include "ride/Training.h"
#include "ride/TrainingUpload.h"
#include "ride/TrainingValues.h"
#include "ui/BitmapUtils.h"

namespace mainform::results {

namespace {

// Check boxes by index: 0 chooses the combined panel, and 1 to 7 choose power, balance, cadence,
// core, heart rate, climb and SmO2, the same indices graphLayout and render read.
constexpr const char* kChecks[8] = {"cbTrainingsDisplayInfo0", "cbTrainingsDisplayInfo1", "cbTrainingsDisplayInfo2",
                                    "cbTrainingsDisplayInfo3", "cbTrainingsDisplayInfo4", "cbTrainingsDisplayInfo5",
                                    "cbTrainingsDisplayInfo6", "cbTrainingsDisplayInfo7"};

}  // namespace

// Power counts as present from the ride's watt sum in any view. The other kinds are only looked at
// outside the compressed view, so there shown can hold power alone and combined is false.
GraphLayout graphLayout(const TTraining& ride, bool compressed, const bool checked[8]) {
    GraphLayout g;
    g.present.power = ride.watt >= 1;
    if (!compressed) {
        g.present.balance = ride.balance >= 1;
        g.present.cadence = ride.rpm >= 1;
        g.present.core = ride.core >= 1;
        g.present.bpm = ride.bpm >= 1;
        g.present.climb = ride.climb >= 1;
        g.present.smo2 = ride.smo2 >= 1;
    }
    g.shown.power = g.present.power && checked[1];
    g.shown.balance = g.present.balance && checked[2];
    g.shown.cadence = g.present.cadence && checked[3];
    g.shown.core = g.present.core && checked[4];
    g.shown.bpm = g.present.bpm && checked[5];
    g.shown.climb = g.present.climb && checked[6];
    g.shown.smo2 = g.present.smo2 && checked[7];
    // Combined needs the uncompressed view and box 0; the kind boxes still decide what goes into
    // the combined panel.
    g.combined = !compressed && checked[0];
    return g;
}

// One panel per shown kind, top to bottom in the order power, climb, balance, cadence, heart rate,
// core, SmO2, which differs from the check boxes' order; with nothing shown the list is empty.
std::vector<GraphKinds> stackedPanels(const GraphKinds& shown) {
    std::vector<GraphKinds> out;
    // Sets only the member named by the pointer-to-member and leaves the rest as a default
    // GraphKinds has them.
    auto one = [&](bool on, bool GraphKinds::*field) {
        if (!on) return;
        GraphKinds k;
        k.*field = true;
        out.push_back(k);
    };
    one(shown.power, &GraphKinds::power);
    one(shown.climb, &GraphKinds::climb);
    one(shown.balance, &GraphKinds::balance);
    one(shown.cadence, &GraphKinds::cadence);
    one(shown.bpm, &GraphKinds::bpm);
    one(shown.core, &GraphKinds::core);
    one(shown.smo2, &GraphKinds::smo2);
    return out;
}

// Splits the lap table's height, less the gap between the two panels, evenly per level and gives
// each panel its levels' share, truncated. Example: height 300, gap 3, nB 5, nW 6: 297 / 11 = 27
// per level, so 135 for heart rate and 162 for power, which with the gap fill 300.
int levelPanelHeight(float lapTableHeight, float gap, int nB, int nW, bool heartRate) {
    if (nB + nW <= 0) return 0;
    return static_cast<int>((lapTableHeight - gap) / static_cast<float>(nB + nW) * static_cast<float>(heartRate ? nB : nW));
}

ResultGraphs::ResultGraphs(TPedalzonF& form, RideHistory& history) : form_(form), history_(history) {}

// A pending upload is recognised by the kind name of the modal question's result object.
bool ResultGraphs::pendingUpload() const {
    return std::string(form_.questions.modalResultObjectKind()) == modalKindName<TTrainingUpload>();
}

// Drops the threshold offer only when no question is on screen and no upload is pending; logNo
// only tags the log line.
void ResultGraphs::clearOfferIfNoQuestion(int logNo) {
    RideStorage& storage = *history_.storage;
    const bool asking = form_.pQuestion && form_.pQuestion->visible;
    if (!asking && storage.modalResultOffer && !pendingUpload()) {
        storage.modalResultOffer.reset();
        mlog::info("ModalResultObject (" + std::to_string(logNo) + ")");
    }
}

void ResultGraphs::leaveOffer(const TestEvaluation& eval, bool afterSave, int placeLog) {
    // Nothing is left unless the ride was just saved and the test gave a positive estimate; a
    // non-empty value list marks the offer as a choice from a list.
    if (!afterSave || eval.estimate <= 0) return;
    RideStorage::ThresholdOffer offer;
    offer.value = eval.estimate;
    offer.list = !eval.offer.empty();
    offer.values = eval.offer;
    history_.storage->modalResultOffer = offer;
    mlog::info("create modalResultObject for Training as ftp is " + std::to_string(eval.estimate));
    mlog::info("ModalResultObject (" + std::to_string(placeLog) + ")");
}

void ResultGraphs::runInfoTextStep(const std::function<void()>& step) {
    // Only std::exception failures are caught here; anything else passes up to render's caller.
    try {
        step();
    } catch (const std::exception& e) {
        infoTextFailed(e.what());
    }
}

void ResultGraphs::infoTextFailed(const std::string& message) {
    mlog::info("displayTrainingLevelRect(6): " + message);
    mlog::info("ModalResultObject (27)");
    // Only the offer goes; a pending upload question stays.
    history_.storage->modalResultOffer.reset();
    // The flag is set before the address check, so a failure with no support address or mailer
    // also uses up the single report for this object.
    if (sentInfoTextMail_) return;
    sentInfoTextMail_ = true;
    const std::string support = TEMailUtils::settings.supportEmail;
    if (support.empty() || !form_.settingsHelp.sendEmail) {
        mlog::info("displayTrainingLevelRect: no report sent (no support address or mailer)");
        return;
    }
    mainform::MailRequest mail;
    mail.to = support;
    mail.subject = "displayTrainingLevelRect (6)";
    mail.htmlBody = message;
    const std::string log = mlog::logFilePath();
    std::error_code ec;
    // The log is attached only when its path names an existing regular file; the error_code
    // overload keeps a filesystem error from throwing.
    if (!log.empty() && std::filesystem::is_regular_file(log, ec)) mail.attachmentPaths.push_back(log);
    mail.replyTo = form_.connections.getRider1OrDefaultEmail();
    // The outcome comes back through the callback, and only a failure is logged.
    form_.settingsHelp.sendEmail(mail, [](bool ok, const std::string& error) {
        if (!ok) mlog::info("displayTrainingLevelRect: report not sent " + error);
    });
}

void ResultGraphs::displayTrainingRects(const std::shared_ptr<TTraining>& ride, bool afterSave) {
    // A null ride does nothing.
    if (!ride) return;
    if (busy_) {
        // Never waits on the UI thread: the latest request runs when the running one ends.
        if (pendingRide_ == ride) {
            pendingAfterSave_ |= afterSave;
        } else {
            pendingRide_ = ride;
            pendingAfterSave_ = afterSave;
        }
        return;
    }
    std::shared_ptr<TTraining> next = ride;
    bool nextAfterSave = afterSave;
    // Renders until nothing is queued. Each pass takes the queued ride and flag and clears them,
    // so any number of requests during a pass cause one more pass, with the latest ride.
    while (next) {
        busy_ = true;
        // The display cache's processDisplay flag is true for exactly the span of each render.
        if (form_.trainingDisplayCache) form_.trainingDisplayCache->processDisplay = true;
        int step = 0;
        try {
            render(next, nextAfterSave, step);
        } catch (const std::exception& e) {
            mlog::error("Error while display training-rects (" + std::to_string(step) + "): " + e.what());
        }
        busy_ = false;
        if (form_.trainingDisplayCache) form_.trainingDisplayCache->processDisplay = false;
        next = std::move(pendingRide_);
        pendingRide_.reset();
        nextAfterSave = pendingAfterSave_;
        pendingAfterSave_ = false;
    }
}

void ResultGraphs::render(const std::shared_ptr<TTraining>& ride, bool afterSave, int& step) {
    const TDateTime begin = core::Clock::now();
    const bool compressed = form_.inCompressedView;
    step = 2;
    bool checked[8] = {};
    for (int i = 0; i < 8; ++i) {
        const auto* box = form_.findChildAs<ui::CheckBox>(kChecks[i]);
        // A missing box counts as unchecked for the combined choice and as checked for each kind.
        checked[i] = box ? box->isChecked() : i != 0;
    }
    GraphLayout layout;
    std::unique_ptr<TTraining> copy;
    {
        // The layout and the deep copy are taken under the ride's lock; everything after works on
        // the copy, so the ride can change while painting.
        auto guard = ride->lock();
        layout = graphLayout(*ride, compressed, checked);
        step = 3;
        copy = ride->deepCopy();
    }
    const bool present[8] = {false, layout.present.power, layout.present.balance, layout.present.cadence,
                             layout.present.core, layout.present.bpm, layout.present.climb, layout.present.smo2};
    // Each kind box is enabled exactly when the ride has that kind, and only touched when that
    // differs; box 0 is left as it is.
    for (int i = 1; i < 8; ++i)
        if (auto* box = form_.findChild(kChecks[i]); box && box->enabled != present[i]) box->enabled = present[i];
    step = 4;
    const TestEvaluation eval = evaluateFitnessTest(*copy);
    step = 5;
    if (form_.performanceInfo)
        form_.performanceInfo->addEntry("Display-Training-Rect(Prepare)", begin, core::Clock::now());
    const TDateTime paintBegin = core::Clock::now();

    step = 7;
    auto* grid = form_.findChild("sgTrainingLaps");
    auto* iTraining = form_.findChildAs<ui::Image>("iTraining");
    auto* iBPM = form_.findChildAs<ui::Image>("iTrainingBPM");
    auto* iWatt = form_.findChildAs<ui::Image>("iTrainingWatt");
    auto* iExercise = form_.findChildAs<ui::Image>("iExercise");
    const bool folded = levelPanelsFolded && levelPanelsFolded();
    const bool hasLevels = copy->targetBPMLevelCounterList || copy->targetWattLevelCounterList;
    // Level panels need the full view, panels not folded and at least one level counter list.
    const bool levelPanels = !compressed && !folded && hasLevels;
    int w = 0, h = 0;
    // Compressed draws into iExercise at its size. Otherwise the height is the lap grid's, and the
    // width runs from iTraining's left either to 3 px before iBPM (level panels beside it) or
    // across to iBPM's right edge.
    if (compressed) {
        if (!iExercise) throw std::runtime_error("no iExercise");
        w = static_cast<int>(iExercise->width);
        h = static_cast<int>(iExercise->height);
    } else {
        if (!grid || !iTraining || !iBPM) throw std::runtime_error("result page controls missing");
        h = static_cast<int>(grid->height);
        if (levelPanels) {
            w = static_cast<int>(iBPM->x - iTraining->x - 3);
            copy->fillActualSeconds();
        } else {
            w = static_cast<int>(iBPM->x + iBPM->width - iTraining->x);
        }
    }
    // A zero or negative size ends the render through displayTrainingRects' catch, with step 7
    // logged.
    if (w <= 0 || h <= 0) throw std::runtime_error("no room for the graphs");

    step = 8;
    GraphStyle style;
    style.compressed = compressed;
    style.shareView = history_.resultPage && history_.resultPage->inStravaView;
    style.gridStandardColor = form_.gridStandardColor;
    style.xwidth = form_.xwidth;
    style.lineImprovement = form_.trainingLineImprovement;
    style.formatSettings = form_.myFormatSettings;
    if (compressed) {
        style.exerciseDurationPlanned = form_.workoutRun.exerciseDurationPlanned;
        if (const auto& ex = form_.workoutLibrary.exercise) {
            style.maxLevelRatioDisplay = ex->maxLevelRatioDisplay;
            style.ratioExercise = ex->isRatioExercise();
        }
    }
    // Transparent: each panel paints its own background, and a ride with no values yet shows
    // the page, not a blank white sheet.
    ui::Bitmap main(w, h, 0x00000000);
    const TTraining& c = *copy;
    std::exception_ptr failed;
    if (compressed) {
        // The riding view's curve grows by what came since the last refresh.
        if (layout.shown.power) main = compressedGraph_.picture(c, w, h, style);
    } else {
        // An exception from the painting is stored rather than thrown through TBitmapUtils::paint,
        // and rethrown once paint has returned.
        TBitmapUtils::paint(main, [&](ui::Canvas& canvas) {
            try {
                // The combined panel spans the whole height; with no kind shown the bitmap stays
                // transparent.
                if (layout.combined) {
                    if (layout.shown.count() > 0)
                        displayTrainingRect(canvas, static_cast<float>(w), c, 0, static_cast<float>(h), layout.shown, style);
                    return;
                }
                const auto panels = stackedPanels(layout.shown);
                const int k = static_cast<int>(panels.size());
                if (k == 0) return;
                // Stacked panels share the height less 3 px between neighbours. Example: h 300 and
                // 3 panels give (300 - 6) / 3 = 98, with tops at 0, 101 and 202, the last ending
                // at 300.
                const float ph = (static_cast<float>(h) - 3.0f * static_cast<float>(k - 1)) / static_cast<float>(k);
                for (int i = 0; i < k; ++i)
                    displayTrainingRect(canvas, static_cast<float>(w), c, static_cast<float>(i) * (ph + 3), ph,
                                        panels[static_cast<std::size_t>(i)], style);
            } catch (...) {
                failed = std::current_exception();
            }
        });
    }
    if (failed) std::rethrow_exception(failed);

    step = 9;
    ui::Bitmap bpmBitmap, wattBitmap;
    if (levelPanels) {
        const TLevelCounterList* bl = copy->targetBPMLevelCounterList.get();
        const TLevelCounterList* wl = copy->targetWattLevelCounterList.get();
        const int nB = bl ? shownLevels(*bl) : 0;
        const int nW = wl ? shownLevels(*wl) : 0;
        const float L = grid->height;
        // The 3 px gap only exists when both level lists are there.
        const float gap = bl && wl ? 3.0f : 0.0f;
        const bool run = copy->sportType == "Run";
        LevelPanelStyle ls;
        // Level panels take the light look when the grid's standard colour is opaque white.
        ls.light = form_.gridStandardColor == 0xFFFFFFFF;
        ls.gridFontColor = form_.gridFontColor;
        if (auto* leg = form_.findChildAs<ui::Label>("lLegInfo")) ls.legInfoFontSize = leg->effectiveFont().size;
        if (auto* nxt = form_.findChildAs<ui::Label>("lNextInfo")) ls.nextInfoFontSize = nxt->effectiveFont().size;
        auto labelText = [&](const char* name, const LevelTexts& t) {
            // The share view renders the page for a picture: the labels keep their texts.
            if (style.shareView) return;
            auto* label = form_.findChildAs<ui::Label>(name);
            if (!label) return;
            const float f = label->effectiveFont().size;
            const std::string& text = fittingText(t, f, label->width);
            // With an update list the new text is queued there instead of being set at once.
            if (form_.updateLabelList)
                form_.updateLabelList->addNewElement(label, text);
            else
                label->text = text;
        };
        if (nB + nW <= 0) mlog::info("displayTrainingRects: no level to show");
        if (bl && nB > 0) {
            const int bh = levelPanelHeight(L, gap, nB, nW, true);
            bpmBitmap = ui::Bitmap(300, std::max(1, bh), 0xFFFFFFFF);
            TBitmapUtils::paint(bpmBitmap, [&](ui::Canvas& canvas) {
                drawLevelPanel(canvas, 300, static_cast<float>(bpmBitmap.height()), *bl, nB, LevelVariant::HeartRate, ls);
            });
            // The heart-rate panel is pinned to the grid's top and the power panel to its bottom,
            // so the gap lies between them; each bitmap is 300 px wide and at least 1 px high.
            iBPM->setBounds(iBPM->x, grid->y, iBPM->width, static_cast<float>(bh));
            labelText("lTrainingsBPMInfo", levelTexts(*bl, nB, LevelVariant::HeartRate, copy->maxBPM));
        }
        if (wl && nW > 0) {
            const int wh = levelPanelHeight(L, gap, nB, nW, false);
            // A run's power panel shows pace.
            const LevelVariant variant = run ? LevelVariant::Pace : LevelVariant::Power;
            wattBitmap = ui::Bitmap(300, std::max(1, wh), 0xFFFFFFFF);
            TBitmapUtils::paint(wattBitmap, [&](ui::Canvas& canvas) {
                drawLevelPanel(canvas, 300, static_cast<float>(wattBitmap.height()), *wl, nW, variant, ls);
            });
            if (iWatt) iWatt->setBounds(iWatt->x, grid->y + grid->height - static_cast<float>(wh), iWatt->width, static_cast<float>(wh));
            LevelTexts t = levelTexts(*wl, nW, variant, copy->ftp);
            // The estimate and the offer go with the power texts; a pending upload stays.
            runInfoTextStep([&] {
                // A positive estimate without a pending upload is appended and leaves the offer
                // (log 24 for a run, 25 otherwise). No estimate clears an old offer unless a
                // question shows. A positive estimate beside a pending upload changes nothing.
                if (eval.estimate > 0 && !pendingUpload()) {
                    appendEstimate(t, eval.estimate, run);
                    leaveOffer(eval, afterSave, run ? 24 : 25);
                } else if (eval.estimate <= 0) {
                    clearOfferIfNoQuestion(26);
                }
            });
            labelText("lTrainingsWattInfo", t);
        }
    } else if (afterSave) {
        if (pendingUpload()) {
            // The pending upload stays; no offer beside it.
            if (!(form_.pQuestion && form_.pQuestion->visible) && history_.storage->modalResultOffer) {
                history_.storage->modalResultOffer.reset();
                mlog::info("ModalResultObject (29)");
            }
        } else {
            leaveOffer(eval, afterSave, 28);
        }
    }

    step = 10;
    ui::Image* target = compressed ? iExercise : iTraining;
    // In the full view iTraining is first resized to the width drawn, then the graph bitmap
    // replaces the image's.
    if (!compressed) target->setSize(static_cast<float>(w), target->height);
    target->bitmap = std::make_shared<ui::Bitmap>(std::move(main));
    target->repaint();
    // A level image gets a new bitmap only when its panel was drawn.
    if (!bpmBitmap.isEmpty() && iBPM) {
        iBPM->bitmap = std::make_shared<ui::Bitmap>(std::move(bpmBitmap));
        iBPM->repaint();
    }
    if (!wattBitmap.isEmpty() && iWatt) {
        iWatt->bitmap = std::make_shared<ui::Bitmap>(std::move(wattBitmap));
        iWatt->repaint();
    }
    step = 12;
    const TDateTime end = core::Clock::now();
    if (form_.performanceInfo) form_.performanceInfo->addEntry("Display-Training-Rect(Bitmaps)", paintBegin, end);
    if (mlog::debugLevel > 0)
        mlog::debug("DisplayTrainingRect(Bitmaps): " +
                    TStringUtils::IntToStrFormated(static_cast<std::int64_t>(std::llround((end - paintBegin) * 86400000.0))));
}

}  // namespace mainform::results
