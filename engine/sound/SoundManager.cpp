/*
 * Creates, finds and releases the engine's sounds and owns the mixer they play through. A creation
 * call opens a wave source, builds a static or streaming sound over it and files the result by
 * name in m_sounds, or in m_unnamed when no name can reach it. One of the two initializing calls
 * has to come first, since creation fails without a mixer. Sounds leave by Stop, then Drop, and
 * the pointer is not used after that.
 */
#include "sound/SoundManager.h"

#include "sound/Sound.h"

CSoundManager::CSoundManager() {
    SetTypeName(u"SoundManager");
}

CSoundManager::~CSoundManager() {
    Clear();
    for (CSound* sound : m_unnamed) {
        sound->Stop();
        sound->Drop();
    }
    m_unnamed.clear();
    if (m_output != nullptr)
        m_output->Close();
}

// Ignores the window and the cooperative level. When the output does not open the answer is false,
// yet the mixer stays, so sounds can still be created.
bool CSoundManager::Initialize(HWND, int) {
    if (!InitializeWithoutOutput())
        return false;
    m_output = std::make_unique<platform::audio::Output>(m_mixer);
    return m_output->Open();
}

bool CSoundManager::InitializeWithoutOutput() {
    // A second call keeps the mixer, and with it the buffers attached to it. The mixer has to be
    // held by a shared_ptr, because CreateBuffer locks a weak pointer to it.
    if (m_mixer == nullptr)
        m_mixer = std::make_shared<platform::audio::Mixer>(44100, 2);
    return true;
}

bool CSoundManager::SetPrimaryBufferFormat(int channels, int samplesPerSec, int bits) {
    if (m_mixer == nullptr || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) ||
        samplesPerSec < static_cast<int>(platform::audio::kMinRate) ||
        samplesPerSec > static_cast<int>(platform::audio::kMaxRate))
        return false;
    // The mix stays 16-bit whatever the bits: an 8-bit output would only lose
    // quality, and no device here needs it.
    if (m_mixer->Rate() == static_cast<uint32_t>(samplesPerSec) && m_mixer->Channels() == channels)
        return true;
    // The output is closed while rate and channels change and reopened only if it was open; a
    // failed reopening answers false with the mixer already in the new format.
    bool open = m_output != nullptr && m_output->IsOpen();
    if (open)
        m_output->Close();
    m_mixer->SetOutputFormat(static_cast<uint32_t>(samplesPerSec), channels);
    return !open || m_output->Open();
}

void CSoundManager::Clear() {
    for (auto& [name, sound] : m_sounds) {
        sound->Stop();
        sound->Drop();
    }
    m_sounds.clear();
}

// The map is keyed by name, so the pointer is searched for linearly; streams in m_unnamed are not
// looked at and answer false.
bool CSoundManager::Remove(ISound* sound) {
    for (auto it = m_sounds.begin(); it != m_sounds.end(); ++it)
        if (static_cast<ISound*>(it->second) == sound && sound != nullptr) {
            CSound* s = it->second;
            m_sounds.erase(it);
            s->Stop();
            s->Drop();
            return true;
        }
    return false;
}

bool CSoundManager::Remove(const char16_t* name) {
    if (name == nullptr)
        return false;
    auto it = m_sounds.find(name);
    if (it == m_sounds.end())
        return false;
    CSound* s = it->second;
    m_sounds.erase(it);
    s->Stop();
    s->Drop();
    return true;
}

bool CSoundManager::Find(const char16_t* name, ISound** out) {
    if (name == nullptr || out == nullptr)
        return false;
    auto it = m_sounds.find(name);
    if (it == m_sounds.end())
        return false;
    *out = it->second;
    return true;
}

void CSoundManager::SetVolume(int hundredthsDb) {
    for (auto& [name, sound] : m_sounds)
        sound->SetVolume(hundredthsDb);
}

// The name must be free, which the callers check beforehand: emplace keeps an existing entry, and
// the new sound would then belong to no container.
bool CSoundManager::Register(ISound** out, const char16_t* name, CSound* sound) {
    m_sounds.emplace(name, sound);
    *out = sound;
    return true;
}

bool CSoundManager::AddWave(ISound** out, const char16_t* name, std::unique_ptr<CWaveFile> wave,
                            unsigned flags, int buffers) {
    auto* sound = new CSound();
    if (!sound->Init(*m_mixer, std::move(wave), buffers, flags)) {
        sound->Drop();
        return false;
    }
    return Register(out, name, sound);
}

// A taken name answers the sound already there, whatever flags and buffer count are asked for now.
bool CSoundManager::Create(ISound** out, const char16_t* name, unsigned flags, int, int buffers) {
    if (out == nullptr || name == nullptr || m_mixer == nullptr)
        return false;
    if (Find(name, out))
        return true;
    auto wave = std::make_unique<CWaveFile>();
    if (!wave->Open(name))
        return false;
    return AddWave(out, name, std::move(wave), flags, buffers);
}

bool CSoundManager::CreateFromMemory(ISound** out, const char16_t* name, const void* image, unsigned size,
                                     unsigned flags, int buffers) {
    if (out == nullptr || name == nullptr || m_mixer == nullptr)
        return false;
    if (Find(name, out))
        return true;
    auto wave = std::make_unique<CWaveFile>();
    if (!wave->OpenFromMemory(image, size))
        return false;
    return AddWave(out, name, std::move(wave), flags, buffers);
}

bool CSoundManager::CreateStreaming(ISound** out, const char16_t* name, unsigned flags) {
    if (out == nullptr || name == nullptr || m_mixer == nullptr)
        return false;
    // There is no early Find as in Create: a stream reads its source as it plays, so each call
    // opens one of its own.
    auto wave = std::make_unique<CWaveFile>();
    if (!wave->Open(name))
        return false;
    auto* sound = new CMusicSound();
    if (!sound->InitStream(*m_mixer, std::move(wave), flags)) {
        sound->Drop();
        return false;
    }
    // A name already taken keeps its sound; the new one is only answered, and
    // the manager keeps it until it goes.
    if (m_sounds.count(name) != 0) {
        m_unnamed.push_back(sound);
        *out = sound;
        return true;
    }
    return Register(out, name, sound);
}

bool CSoundManager::CreateStreamingFromMemory(ISound** out, const void* samples, unsigned size,
                                              const platform::audio::WaveFormat& format, unsigned flags) {
    if (out == nullptr || m_mixer == nullptr)
        return false;
    auto wave = std::make_unique<CWaveFile>();
    if (!wave->OpenSamples(samples, size, format))
        return false;
    auto* sound = new CMusicSound();
    if (!sound->InitStream(*m_mixer, std::move(wave), flags)) {
        sound->Drop();
        return false;
    }
    m_unnamed.push_back(sound);
    *out = sound;
    return true;
}
