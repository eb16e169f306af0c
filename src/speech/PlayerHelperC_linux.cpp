#include "speech/PlayerHelperC.h"

#include <QFile>
#include <canberra.h>
#include <cstdint>

namespace Kelvaro {

namespace {

// Plays through libcanberra's PulseAudio back end, which also reaches PipeWire. The
// connection opens at the first cue, not at start-up, and is dropped after a failure so
// that a sound server started later is found by the next cue.
class TCanberraSoundPlayer final : public TSoundPlayer {
public:
    TCanberraSoundPlayer() = default;
    ~TCanberraSoundPlayer() override { Close(); }
    TCanberraSoundPlayer(const TCanberraSoundPlayer&) = delete;
    TCanberraSoundPlayer& operator=(const TCanberraSoundPlayer&) = delete;

    void Stop() override {
        // Without a connection nothing can be playing; never connect just to stop.
        if (FContext != nullptr)
            ca_context_cancel(FContext, CueId);
    }

    void Play(const QString& APath) override {
        if (!Open())
            return;
        ca_proplist* props = nullptr;
        if (ca_proplist_create(&props) != CA_SUCCESS)
            return;
        ca_proplist_sets(props, CA_PROP_MEDIA_FILENAME, QFile::encodeName(APath).constData());
        ca_proplist_sets(props, CA_PROP_MEDIA_ROLE, "event");
        // Stream the file each time: the server's sample cache would keep an old cue
        // after the file was replaced, and the files are tiny.
        ca_proplist_sets(props, CA_PROP_CANBERRA_CACHE_CONTROL, "never");
        const int result = ca_context_play_full(FContext, CueId, props, nullptr, nullptr);
        ca_proplist_destroy(props);
        if (result != CA_SUCCESS)
            Close();
    }

private:
    // Every cue shares one id, so cancelling it stops whatever still sounds.
    static constexpr std::uint32_t CueId = 1;

    bool Open() {
        if (FContext != nullptr)
            return true;
        if (ca_context_create(&FContext) != CA_SUCCESS) {
            FContext = nullptr;
            return false;
        }
        if (ca_context_set_driver(FContext, "pulse") != CA_SUCCESS ||
            ca_context_change_props(FContext, CA_PROP_APPLICATION_NAME, "Kelvaro",
                                    CA_PROP_APPLICATION_ID, "kelvaro", nullptr) != CA_SUCCESS ||
            ca_context_open(FContext) != CA_SUCCESS) {
            Close();
            return false;
        }
        return true;
    }

    void Close() {
        if (FContext != nullptr)
            ca_context_destroy(FContext);
        FContext = nullptr;
    }

    ca_context* FContext = nullptr;
};

} // namespace

std::unique_ptr<TSoundPlayer> CreateSystemSoundPlayer() {
    return std::make_unique<TCanberraSoundPlayer>();
}

} // namespace Kelvaro
