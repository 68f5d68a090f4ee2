#pragma once
// Helpers shared by the Preferences window and the groups of the outputs
// (main thread): the fields' numbers, the error records of a refused or
// unsaved change, the one-second "OK" of a change that succeeded, port fields
// that show five digits whole, and one-word settings shown as choices.

#include "src/app/BVLocalized.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/app/BVSettings.h"

#include "framework/OVError.h"
#include "platform/Timer.h"
#include "platform/UserDefaults.h"

#include <QLineEdit>
#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

class QComboBox;
class QLabel;

namespace bv_preferences {

inline QString qs(const std::string& text) { return QString::fromStdString(text); }

inline std::string fieldText(const QLineEdit* field) { return field->text().toStdString(); }

inline std::int64_t fieldInteger(const QLineEdit* field) {
    return BVSettings::integerFromFieldText(fieldText(field));
}

inline OVError preferencesError(const std::string& messageKey) {
    return OVError::make(kBVErrorDomain, kBVPreferencesErrorCode, BVLocalized(messageKey));
}

// A change that is in effect but could not be written to the settings file.
inline constexpr int kBVNotSavedErrorCode = -2;

inline OVError notSavedError(const platform::UserDefaults& defaults) {
    return OVError::make(kBVErrorDomain, kBVNotSavedErrorCode,
                         BVLocalizedFormat("PrefChangeNotSaved", {defaults.path()}));
}

// Any integer may be typed, so that out-of-range ports get their own message.
void acceptAnyInteger(QLineEdit* field);

// A port field shows the widest port whole, whatever the font.
void fitPortField(QLineEdit* field);

// Shows "OK" in `label` and (re)starts `timer`, which calls `fired` after
// one second while `alive` lives; a success within that second restarts it.
void showCompletion(QLabel* label, platform::OneShotTimerRef& timer, std::weak_ptr<int> alive,
                    std::function<void(platform::OneShotTimer&)> fired);
// A refusal takes an "OK" still showing away with it.
void stopCompletion(QLabel* label, platform::OneShotTimerRef& timer);

// One word setting shown as a choice: the items carry the stored words.
struct Choice {
    const char* word;
    const char* textKey;
};
void fillChoice(QComboBox* box, std::initializer_list<Choice> choices);

} // namespace bv_preferences
