#pragma once
// Helpers shared by the files of BVPreferencesController (main thread).

#include "src/BVLocalized.h"
#include "src/BVPreferenceKeys.h"
#include "src/BVSettings.h"

#include "framework/OVError.h"
#include "platform/UserDefaults.h"

#include <QLineEdit>
#include <QString>

#include <cstdint>
#include <string>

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

} // namespace bv_preferences
