#pragma once
// The browser page's toolbar: the address field with its history, the favourites and their
// settings grid, the URL list that offers both, and the browser settings sub-page's commands.
// Favourites live in the grid sgBrowserFavorits (row i + 1 holds favourite i); the history,
// newest first and at most 5, in settingsHelp.browserUrlHistory.

#include <string>

class TPedalzonF;

namespace mainform::browser {

void bindBrowserPage(TPedalzonF& form);

// The address typed into the field, normalised, opened in the main browser and kept in the history.
void eBrowserUrlChange(TPedalzonF& form);
void eBrowserUrlEnter(TPedalzonF& form);
void cbBrowserUrlChange(TPedalzonF& form);
// The URL list again: the title, the favourites, then the history; empty without entries.
void updateBrowserUrlList(TPedalzonF& form);
// Appends one favourite to the grid (the URL list is not rebuilt).
void addBrowserFavorite(TPedalzonF& form, const std::string& address);
void bBrowserAddFavoritClick(TPedalzonF& form);
void sgBrowserFavoritsCellClick(TPedalzonF& form, int col, int row);
// "Clear History": emptied, and the settings saved at once.
void btConfigBrowserClearHistoryClick(TPedalzonF& form);
void bBrowserSetupClick(TPedalzonF& form);
void btConfigBrowserBackClick(TPedalzonF& form);
// The history entries 1 to 4 of the settings, without sign-in pages and video-chat rooms.
void readBrowserHistory(TPedalzonF& form);

// The address field, add-favourite, the URL list and setup across a width.
void placeUrlRow(TPedalzonF& form, float width);
// The text holds the complete address of a platform's sign-in page (case-sensitive).
bool containsSignInAddress(const TPedalzonF& form, const std::string& text);
// What the address field opens for a typed text: "www" kept small, sign-in pages unchanged,
// else lower-cased and, without a scheme, "https://" before it.
std::string normaliseAddress(const TPedalzonF& form, std::string text);

}  // namespace mainform::browser
