#pragma once
// The WebSocket output's group in the Preferences window: the server port,
// applied by its button or Return, with the checks, sheets and one-second
// "OK" of the Flash XML port. 0 turns the server off; a port turns it on
// again (or starts it when its port was taken at launch).
//
// Main thread. The window owns the widgets; this object owns the timer of
// the "OK" label.

#include "src/outputs/BVOutput.h"

#include "platform/Timer.h"

#include <cstdint>

class QGroupBox;
class QLineEdit;
class QPushButton;
class BVWebSocketOutput;

class BVWebSocketPreferencesGroup : public BVPreferencesGroup {
public:
    explicit BVWebSocketPreferencesGroup(const BVPreferencesGroupContext& context);
    ~BVWebSocketPreferencesGroup() override;

    QWidget* widget() override;
    void windowWillShow() override;
    std::vector<QLabel*> columnLabels() override { return {_portLabel}; }
    bool hasUnappliedEdits() const override;

    // Applies the port in the field: the action of the button and of Return.
    void changeWebSocketServerPort();

    QLineEdit* portField() const { return _portField; }
    QPushButton* applyButton() const { return _applyButton; }
    QLabel* changeCompleteLabel() const { return _changeCompleteLabel; }
    QLabel* pageLabel() const { return _pageLabel; }

private:
    void showStoredPort();
    void hideCompletionLabel(platform::OneShotTimer& timer);

    platform::UserDefaults& _defaults;
    BVAlertPresenterRef _presenter;
    QWidget* _window;
    BVWebSocketOutput* _output;  // null when the output was not launched
    QGroupBox* _box;
    QLabel* _portLabel;
    QLineEdit* _portField;
    QPushButton* _applyButton;
    QLabel* _changeCompleteLabel;
    QLabel* _pageLabel;
    platform::OneShotTimerRef _hideLabelTimer;
};
