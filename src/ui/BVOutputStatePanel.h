#pragma once
// The main window's output states: one line per output, saying where it
// sends or listens, how many clients it has, and how many frames it sends a
// second; or that it is not running and why. Refreshed about twice a second
// from BVOutput::state() (cheap reads), on the main thread.

#include "src/outputs/BVOutput.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

class QLabel;
class QVBoxLayout;

class BVOutputStatePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshMilliseconds = 500;

    explicit BVOutputStatePanel(QWidget* parent = nullptr);

    struct Entry {
        std::string name;  // the registered name, shown when state() has no title
        const BVOutput* output = nullptr;  // not owned; must outlive the panel's use
    };
    // The running outputs, in launch order; replaces any before. An empty
    // list shows that nothing runs yet.
    void setOutputs(std::vector<Entry> outputs);
    // Reads every state again now (the timer does this twice a second).
    void refresh();
    // The lines as shown, without markup.
    std::vector<std::string> lines() const;

private:
    struct Row {
        Entry entry;
        QLabel* label = nullptr;
        std::uint64_t lastFrames = 0;
        qint64 lastMilliseconds = 0;
        double framesPerSecond = 0;
        std::string plain;
    };
    void refreshRow(Row& row, qint64 now);

    QVBoxLayout* _layout;
    QLabel* _placeholder;
    std::vector<Row> _rows;
    QTimer _timer;
    QElapsedTimer _clock;
};
