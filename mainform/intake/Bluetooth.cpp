// The Bluetooth LE manager of the main window and its manufacturer table.

#include <string>

#include "core/MyLog.h"
#include "mainform/intake/SensorIntake.h"
#include "mainform/shell/PedalzonBleForm.h"
#include "mainform/shell/PedalzonF.h"
#include "ui/App.h"

namespace {

// "id|name;id|name": entries of more than one character; the text before the first "|"
// is the key, the rest the name; the first entry of a key wins.
void fillManufacturers(sensors::ManufacturerList& list, const std::string& text) {
    std::string::size_type start = 0;
    while (start <= text.size()) {
        std::string::size_type end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        const std::string entry = text.substr(start, end - start);
        if (entry.size() > 1) {
            const std::string::size_type bar = entry.find('|');
            const std::string key = bar == std::string::npos ? std::string() : entry.substr(0, bar);
            const std::string name = bar == std::string::npos ? entry : entry.substr(bar + 1);
            if (!list.contains(key)) list.set(key, name);
        }
        start = end + 1;
    }
}

}  // namespace

void SensorIntake::createBluetoothManager() {
    showSecondPowerDeviceControls();
    TBleMainForm* bleForm = form.bleForm.get();
    bluetoothManager = std::make_unique<TMyBluetoothManager>(bleForm, std::move(bleCentral));
    bluetoothManager->isUiThread = [] { return ui::App::instance().isUiThread(); };
    // No uiPost: the ride display tick serves the requests in its order.
    cbConnectionsOverwriteDTChange(nullptr);
    fillManufacturers(*bluetoothManager->manufacturerList,
                      form.connectionList.getStringValue("ManufacturerList", ""));
}
