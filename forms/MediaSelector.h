#pragma once
// The media selector: an in-window panel that offers the videos of the free-media list for
// the workout being edited (name, length, whether the file is on disk) and automatic music.
// OK fills the workout with the chosen video or runs the automatic music; clicking a video
// that is not on disk asks the content download for it.

#include <cstdint>
#include <string>
#include <vector>

#include "media/PlayListUtils.h"
#include "ui/Control.h"

// A video the selector offers.
struct TMediaOffer {
    // The resolved file and the name stored in the free-media list.
    std::string file;
    std::string storedName;
    std::int32_t seconds = 0;
    std::string title;
    bool onDisk = false;
};

// What the selector needs of the main window.
class TMediaSelectorHost {
public:
    virtual ~TMediaSelectorHost() = default;
    virtual ui::Control& root() = 0;
    // Fills playlist 1 with the video up to the workout's length.
    virtual void fillWithVideo(const TMediaOffer& video) = 0;
    // The automatic music as the editor's button runs it with Ctrl.
    virtual void autoMusic() = 0;
    virtual bool downloadRunning() = 0;
    // Downloads the stored names (the free-media list and the video).
    virtual void downloadVideo(const std::vector<std::string>& storedNames) = 0;
};

class TfMediaSelector : public ui::Form {
public:
    explicit TfMediaSelector(const std::string& formFile);

    TMediaSelectorHost* mainForm = nullptr;
    std::vector<TMediaOffer> offers;
    // The stored name of the free-media list the videos came from.
    std::string freeMediaList;

    ui::Control* pMediaSelector = nullptr;
    ui::Label* lMediaSelectorTitle = nullptr;
    ui::Grid* sgMediaSelectorVideos = nullptr;
    ui::CheckBox* cbMediaSelectorAutoMusic = nullptr;
    ui::Control* btMediaSelectorOK = nullptr;
    ui::Control* btMediaSelectorCancel = nullptr;

    // Shows the offers in the grid; nothing chosen, the music box on.
    void prepare(std::vector<TMediaOffer> videos, const std::string& workoutName);
    void myResizeTab(float tabWidth, float tabHeight);
    // The offer of the selected row, none without one.
    const TMediaOffer* selectedVideo() const;

    void sgMediaSelectorVideosCellClick(int col, int row);
    void cbMediaSelectorAutoMusicChange(ui::Control* sender);
    void btMediaSelectorOKClick(ui::Control* sender);
    void btMediaSelectorCancelClick(ui::Control* sender);

private:
    void hideDialog();
    void updateOK();
};

// Reads the free-media list into offers: its videos in the list's order, names resolved
// against the folders, each marked whether its file is on disk.
std::vector<TMediaOffer> readMediaOffers(const std::string& listPath, const TPlayListUtils::Folders& folders);
