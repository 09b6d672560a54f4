#pragma once
// The sensor selector: an in-window dialog that asks which kind of sensor or trainer a
// rider owns before a slot's search starts, with up to six kind buttons and Cancel.

#include <string>

#include "ui/Control.h"

class TMyBluetoothManager;
class TDeviceList;
class TEnableCheckBoxList;

// What the dialog needs of the main form.
class TSensorSelectorHost {
public:
    virtual ~TSensorSelectorHost() = default;
    // The main form's control tree (the slot controls are looked up there by name).
    virtual ui::Control& root() = 0;
    virtual TMyBluetoothManager* bluetoothManager() = 0;
    virtual TDeviceList* deviceList() = 0;
    virtual TEnableCheckBoxList* enableCheckBoxList() = 0;
    virtual void btConnectionsSearchNewClick(ui::Control* sender) = 0;
    virtual void btConnectionsBPM1ReconnectClick(ui::Control* sender) = 0;
    virtual void btConnectionsMore1Click(ui::Control* sender) = 0;
    virtual void enableConnectionsSave() = 0;
    virtual void enableReconnectRemoveButtons() = 0;
    virtual void setModalResultGiven(int value) = 0;
    // The question text as the question panel shows it.
    virtual std::string improvedText(const std::string& text) = 0;
};

class TfSensorSelector : public ui::Form {
public:
    // Loads the form file from the resources folder (or the given file).
    explicit TfSensorSelector(const std::string& formFile);

    TSensorSelectorHost* mainForm = nullptr;
    bool isRider1 = true;
    bool hideBackground = false;
    int sensorType = 0;

    ui::Control* pSensorSelector = nullptr;
    ui::Memo* mSensorQuestion = nullptr;
    ui::Control* btSensorTyp[6] = {};
    ui::Control* lSensorTyp[6] = {};
    ui::Control* btSensorSelectorCancel = nullptr;

    void translate(int sensorType, bool showRPMQuestion, bool isRider1, bool hideBackground, int rpmDeviceType);
    void myResizeTab(float tabWidth, float tabHeight);
    // Button 1 to 6.
    void btSensorTypClick(int button);
    void btSensorSelectorCancelClick(ui::Control* sender);

private:
    ui::Control* slot(const std::string& prefix, const std::string& suffix = "") const;
    void rpmSearch(int kind, void (*flags)(TMyBluetoothManager&));
    void heartRateViaFTMS();
    void close();
};
