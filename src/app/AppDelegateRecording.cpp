// AppDelegate's recording of touches. Main thread.
//
// The recorder is handed to the touch source, which adds its devices and
// passes every report on from its own threads; the recorder writes them as
// they come. Stopping takes it back from the source first, so no report
// arrives at a closed file (the recorder ignores one that still does).

#include "src/app/AppDelegate.h"

#include "src/app/BVLocalized.h"

#include "platform/Log.h"
#include "platform/Screen.h"

bool AppDelegate::startRecording(const std::string& path) {
    stopRecording();
    BVTouchInputSourceRef source = inputSource();
    if (!source) {
        sayRecordingFailure(BVLocalized("RecordingNoSource"));
        return false;
    }
    const platform::Rect screen = platform::mainScreenFrame();
    std::string error;
    BVTouchRecorderRef recorder = BVTouchRecorder::create(path, screen.width, screen.height, &error);
    if (!recorder) {
        sayRecordingFailure(error);
        return false;
    }
    if (!source->setRecorder(recorder)) {
        recorder->stop();
        sayRecordingFailure(BVLocalized("RecordingNoSource"));
        return false;
    }
    _recorder = std::move(recorder);
    platform::log(platform::LogLevel::Info, "recording touches to " + path);
    if (_recordingObserver) _recordingObserver(true, path);
    return true;
}

void AppDelegate::stopRecording() {
    if (!_recorder) return;
    if (BVTouchInputSourceRef source = inputSource()) source->setRecorder(nullptr);
    BVTouchRecorderRef recorder = std::move(_recorder);
    _recorder.reset();
    std::string error;
    if (recorder->stop(&error)) {
        platform::log(platform::LogLevel::Info, "recording stopped: " + std::to_string(recorder->eventCount()) +
                                                    " events in " + recorder->path());
    } else {
        sayRecordingFailure(error);
    }
    if (_recordingObserver) _recordingObserver(false, recorder->path());
}

void AppDelegate::sayRecordingFailure(const std::string& reason) {
    platform::log(platform::LogLevel::Error, "recording touches: " + reason);
    _presenter->runModalAlert(BVAlert{BVLocalized("RecordingFailed"), reason, {BVLocalized("Alright")}});
}
