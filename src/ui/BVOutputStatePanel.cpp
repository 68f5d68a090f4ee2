/*
 * Shows a status line for each output and keeps it current by polling. setOutputs() builds one row
 * per output and starts the timer; each tick reads the output's state, works out a frame rate from
 * the change in its frame counter, and renders the line twice, as plain text for lines() and as
 * rich text for the label. The rows hold plain pointers to the outputs, so these must stay alive
 * until setOutputs() replaces them or the timer no longer runs.
 */
#include "src/ui/BVOutputStatePanel.h"

#include "src/app/BVLocalized.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

QLabel* makeLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    // The format is fixed to rich text, so whatever is shown here has to be HTML-escaped first.
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The part after the title: "127.0.0.1 port 3333 · 30 frames/s", or
// "not running: <why>".
std::string detailText(const BVOutputState& state, double framesPerSecond) {
    // The order decides which reason wins: off comes before not sending, and not sending before
    // not running. Only a state that passes all three gets endpoints, clients and a rate.
    if (state.off) return state.reason;
    if (state.notSending) return BVLocalizedFormat("OutputStateNotSending", {state.reason});
    if (!state.running) return BVLocalizedFormat("OutputStateNotRunning", {state.reason});
    std::string detail;
    for (const std::string& endpoint : state.endpoints) {
        if (!detail.empty()) detail += ", ";
        detail += endpoint;
    }
    // The client count is optional: without one the piece is left out, while a count of zero is
    // still shown.
    if (state.clients) {
        detail += BVLocalized("OutputStateSeparator");
        detail += BVLocalizedFormat("OutputStateClients", {std::to_string(*state.clients)});
    }
    if (!detail.empty()) detail += BVLocalized("OutputStateSeparator");
    detail += BVLocalizedFormat("OutputStateRate", {std::to_string(std::lround(framesPerSecond))});
    return detail;
}

// The line as rich text that wraps only between its pieces (after the title
// and at the separators), never inside "clients: 0" or "30 frames/s".
QString unbrokenPieces(const QString& plain) {
    // Escaping comes first; done after the next step, it would turn the ampersands of the no-break
    // spaces into visible text.
    QString html = plain.toHtmlEscaped();
    html.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
    const QString separator = qs(BVLocalized("OutputStateSeparator")).toHtmlEscaped();
    QString unbrokenSeparator = separator;
    unbrokenSeparator.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
    QString breakable = separator;
    // Only the separator's last space stays breakable. With " · " the space before the dot becomes
    // a no-break space and the one after it a plain space, so a wrapped line ends with the dot.
    if (breakable.endsWith(QLatin1Char(' '))) breakable.chop(1);
    breakable.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
    html.replace(unbrokenSeparator, breakable + QLatin1Char(' '));
    html.replace(QStringLiteral(",&nbsp;"), QStringLiteral(", "));
    const qsizetype colon = html.indexOf(QStringLiteral(":&nbsp;"));
    // Seven characters are the colon plus the six of the no-break space entity. Only the first
    // match is replaced, so a later "clients: 0" stays whole.
    if (colon >= 0) html.replace(colon, 7, QStringLiteral(": "));
    return html;
}

} // namespace

BVOutputStatePanel::BVOutputStatePanel(QWidget* parent) : QWidget(parent), _layout(new QVBoxLayout(this)) {
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(2);
    _placeholder = makeLabel(this);
    _placeholder->setText(qs(BVLocalized("OutputStateStarting")).toHtmlEscaped());
    _layout->addWidget(_placeholder);
    connect(&_timer, &QTimer::timeout, this, [this] { refresh(); });
    // The clock must run before setOutputs() takes its first time stamp from it.
    _clock.start();
}

void BVOutputStatePanel::setOutputs(std::vector<Entry> outputs) {
    // Deleting a label also takes it out of the layout and out of this widget's children.
    for (Row& row : _rows) delete row.label;
    _rows.clear();
    const qint64 now = _clock.elapsed();
    for (Entry& entry : outputs) {
        if (entry.output == nullptr) continue;
        // The counter's present value is the baseline, so frames sent before the row existed do
        // not count towards its first rate.
        const std::uint64_t frames = entry.output->state().framesSent;
        Row row{std::move(entry), makeLabel(this), frames, now, 0, {}};
        _layout->addWidget(row.label);
        _rows.push_back(std::move(row));
    }
    _placeholder->setVisible(_rows.empty());
    if (_rows.empty()) _timer.stop();
    else _timer.start(kRefreshMilliseconds);
    refresh();
}

void BVOutputStatePanel::refresh() {
    const qint64 now = _clock.elapsed();
    for (Row& row : _rows) refreshRow(row, now);
}

// The rate is the frames since the last refresh over the time since then;
// a refresh sooner than 100 ms after the last keeps the rate it had.
void BVOutputStatePanel::refreshRow(Row& row, qint64 now) {
    const BVOutputState state = row.entry.output->state();
    const qint64 elapsed = now - row.lastMilliseconds;
    if (elapsed >= 100) {
        // A counter that went backwards counts as no frames; the unsigned subtraction would
        // otherwise wrap to a huge number.
        const std::uint64_t frames = state.framesSent >= row.lastFrames ? state.framesSent - row.lastFrames : 0;
        // For example, 15 frames in 500 ms give 15 * 1000 / 500 = 30 frames per second. The 100 ms
        // minimum also rules out a division by zero.
        row.framesPerSecond = static_cast<double>(frames) * 1000.0 / static_cast<double>(elapsed);
        row.lastFrames = state.framesSent;
        row.lastMilliseconds = now;
    }
    const std::string title = state.title.empty() ? row.entry.name : state.title;
    const std::string detail = detailText(state, state.running ? row.framesPerSecond : 0);
    row.plain = BVLocalizedFormat("OutputStateLine", {title, detail});
    const QString colour = state.running ? QStringLiteral("#2e9d3e") : state.off ? QStringLiteral("#8a8a8a")
                                                                              : QStringLiteral("#c0392b");
    const QString dot = QStringLiteral("<span style=\"color:%1\">&#9679;</span> ").arg(colour);
    row.label->setText(dot + unbrokenPieces(qs(row.plain)));
}

std::vector<std::string> BVOutputStatePanel::lines() const {
    std::vector<std::string> result;
    for (const Row& row : _rows) result.push_back(row.plain);
    return result;
}
