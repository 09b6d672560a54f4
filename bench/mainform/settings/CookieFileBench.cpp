// The cookie file a cookie-keeping browser reads each time it starts: 1,000 cookies, each
// line unscrambled, split, parsed and handed to the engine (the recording one). Goal: under
// 50 ms a read.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "mainform/settings/BrowserCookieFile.h"
#include "ui/FakeWebBrowser.h"

namespace {

// Writes 1,000 cookies to a file once, outside the timed loop, and then times reading that file
// back. Each iteration empties the fake engine and hands every parsed cookie to the view.
void BM_ReadThousandCookies(benchmark::State& state) {
    // mkdtemp fills in the trailing XXXXXX in place, so pattern becomes the new folder's path. If
    // it fails, the benchmark is skipped before any file is written.
    std::string pattern = (std::filesystem::temp_directory_path() / "pedalzon-cookiebench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const std::filesystem::path dir = pattern;
    const std::string file = (dir / mainform::browser::kCookieFileName).string();
    const TFormatSettings fs = core::fileFormatSettings();
    // now is handed to the reader as the current time. Each cookie's expiry lies after it by 1 + i
    // % 300 + i / 1000; cookie 999, for example, gets now + 100.999.
    const TDateTime now = core::encodeDateTime(2026, 12, 16, 12, 0, 0, 0);
    std::vector<ui::BrowserCookie> cookies;
    for (int i = 0; i < 1000; ++i) {
        // The strings vary with i: 7 paths, 50 hosts, and a value of 40 to 99 copies of one
        // letter. The two flags follow i % 2 and i % 3, and SameSite cycles through 0, 1 and 2.
        cookies.push_back({"/path/" + std::to_string(i % 7), "cookie" + std::to_string(i), now + 1 + i % 300 + i / 1000.0,
                           "site" + std::to_string(i % 50) + ".example.com", i % 2 == 0, i % 3 == 0,
                           std::string(40 + i % 60, static_cast<char>('a' + i % 26)), false,
                           static_cast<ui::SameSite>(i % 3)});
    }
    mainform::browser::writeCookieFile(file, cookies, fs);
    auto engine = ui::FakeWebBrowser::install();
    ui::WebBrowserView view("browser");
    for (auto _ : state) {
        // Every pass starts from an empty cookie store, so each read must add all 1,000 cookies
        // anew.
        engine->deleteAllCookies(view);
        const int added = mainform::browser::readCookieFile(file, fs, now,
                                                            [&view](const ui::BrowserCookie& c) { view.addCookie(c); });
        if (added != 1000) state.SkipWithError("not every cookie was added");
        // Clearing the recorded calls keeps that list from growing across iterations.
        engine->calls.clear();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    engine.reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReadThousandCookies)->Unit(benchmark::kMillisecond);

}  // namespace
