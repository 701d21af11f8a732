#include <gst/gst.h>

#include <atomic>
#include <mutex>

#include "platform/Media.h"
#include "platform/Os.h"

// Each player is one playbin pipeline. Video, if a file carries any, goes to a
// fake sink: the player is for music and must never open a window.

namespace platform::media {

namespace {

std::atomic<bool> g_started{false};
std::atomic<bool> g_silent{false};

bool Start() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        GError* error = nullptr;
        ok = gst_init_check(nullptr, nullptr, &error) != FALSE;
        if (!ok) {
            DebugOutput(std::string("media: the media framework cannot start: ") +
                        (error != nullptr ? error->message : "unknown error") + "\n");
            g_clear_error(&error);
        }
        g_started = ok;
    });
    return ok;
}

GstElement* MakeAudioSink() {
    if (!g_silent) {
        // autoaudiosink falls back to a fake sink that keeps time when the
        // machine has no usable output.
        if (GstElement* sink = gst_element_factory_make("autoaudiosink", nullptr))
            return sink;
    }
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (sink != nullptr)
        g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

} // namespace

struct Player::Impl {
    GstElement* pipeline = nullptr;
    GstBus* bus = nullptr;

    ~Impl() {
        if (pipeline != nullptr) {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
        }
        if (bus != nullptr)
            gst_object_unref(bus);
    }
};

bool IsStarted() {
    return g_started;
}

void UseSilentOutput(bool silent) {
    g_silent = silent;
}

Player::Player(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

Player::~Player() = default;

std::unique_ptr<Player> Player::Open(const std::string& path) {
    if (path.empty() || !Start())
        return nullptr;
    // The URI is made from the path by the framework: no part of the name can
    // become an option, a protocol or a pipeline description.
    GError* error = nullptr;
    gchar* uri = gst_filename_to_uri(path.c_str(), &error);
    if (uri == nullptr) {
        g_clear_error(&error);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->pipeline = gst_element_factory_make("playbin", nullptr);
    if (impl->pipeline == nullptr) {
        g_free(uri);
        return nullptr;
    }
    gst_object_ref_sink(impl->pipeline);
    GstElement* video = gst_element_factory_make("fakesink", nullptr);
    g_object_set(impl->pipeline, "uri", uri, "audio-sink", MakeAudioSink(), "video-sink", video, nullptr);
    g_free(uri);
    impl->bus = gst_element_get_bus(impl->pipeline);

    // Prerolled means the file was found, typed and decoded up to its first
    // samples: the framework can play it.
    if (gst_element_set_state(impl->pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        return nullptr;
    GstState state = GST_STATE_NULL;
    GstStateChangeReturn result = gst_element_get_state(impl->pipeline, &state, nullptr, 10 * GST_SECOND);
    if (result == GST_STATE_CHANGE_FAILURE || result == GST_STATE_CHANGE_ASYNC)
        return nullptr;
    return std::unique_ptr<Player>(new Player(std::move(impl)));
}

bool Player::Play() {
    return gst_element_set_state(m_impl->pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

bool Player::Stop() {
    return gst_element_set_state(m_impl->pipeline, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE;
}

bool Player::Rewind() {
    return gst_element_seek_simple(m_impl->pipeline, GST_FORMAT_TIME,
                                   static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
                                   0) != FALSE;
}

double Player::Position() const {
    gint64 position = 0;
    if (!gst_element_query_position(m_impl->pipeline, GST_FORMAT_TIME, &position) || position < 0)
        return 0.0;
    return static_cast<double>(position) / GST_SECOND;
}

Player::Event Player::PollEvent(unsigned timeoutMs) {
    GstMessage* message = gst_bus_timed_pop_filtered(
        m_impl->bus, static_cast<GstClockTime>(timeoutMs) * GST_MSECOND,
        static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR | GST_MESSAGE_WARNING));
    if (message == nullptr)
        return Event::None;
    Event event = Event::Other;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
        event = Event::Completed;
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        DebugOutput(std::string("media: ") + (error != nullptr ? error->message : "playback error") + "\n");
        g_clear_error(&error);
    }
    gst_message_unref(message);
    return event;
}

} // namespace platform::media
