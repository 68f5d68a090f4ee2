/*
 * Implements the field, completion label and choice helpers of the Preferences groups. The
 * completion timer belongs to the caller, who passes the same reference to showCompletion() and
 * stopCompletion().
 */
#include "src/ui/BVPreferencesControllerSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QStyle>

#include <algorithm>

namespace bv_preferences {

namespace {

constexpr double kCompletionLabelSeconds = 1.0;

} // namespace

void acceptAnyInteger(QLineEdit* field) {
    // Eighteen digits at most always fit a signed 64-bit integer. An empty field or a lone sign is
    // accepted too.
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[+-]?[0-9]{0,18}")), field));
}

void fitPortField(QLineEdit* field) {
    const int frame = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field);
    const QMargins margins = field->textMargins() + field->contentsMargins();
    // Measures six digits, one more than the widest port, 65535, needs.
    const int width = field->fontMetrics().horizontalAdvance(QStringLiteral("655350")) + 2 * frame +
                      margins.left() + margins.right() + 8;
    field->setMinimumWidth(width);
    // Raises a maximum smaller than the new minimum, and keeps a larger one.
    field->setMaximumWidth(std::max(field->maximumWidth(), width));
}

void showCompletion(QLabel* label, platform::OneShotTimerRef& timer, std::weak_ptr<int> alive,
                    std::function<void(platform::OneShotTimer&)> fired) {
    label->setText(qs(BVLocalized("OK")));
    if (timer) timer->stop();
    timer = platform::OneShotTimer::schedule(
        kCompletionLabelSeconds, [alive = std::move(alive), fired = std::move(fired)](platform::OneShotTimer& t) {
            // The token is checked when the timer fires, so `fired` is skipped once its owner is
            // gone.
            if (alive.lock()) fired(t);
        });
}

void stopCompletion(QLabel* label, platform::OneShotTimerRef& timer) {
    if (timer) timer->stop();
    timer.reset();
    label->clear();
}

void fillChoice(QComboBox* box, std::initializer_list<Choice> choices) {
    for (const Choice& choice : choices)
        box->addItem(qs(BVLocalized(choice.textKey)), QString::fromLatin1(choice.word));
}

} // namespace bv_preferences
