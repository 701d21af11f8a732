#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "tessel/sound/ISoundManager.h"

class CSound;
class CWaveFile;

class TQ_API CSoundManager final : public ISoundManager {
public:
    static CSoundManager* Create() { return new CSoundManager(); }

    bool Initialize(HWND window, int cooperativeLevel) override;
    // A manager whose mixer has no output: whoever holds it pulls the mix.
    bool InitializeWithoutOutput();
    void Clear() override;
    bool Remove(ISound* sound) override;
    bool Remove(const char16_t* name) override;
    bool Find(const char16_t* name, ISound** out) override;
    bool SetPrimaryBufferFormat(int channels, int samplesPerSec, int bits) override;
    void SetVolume(int hundredthsDb) override;
    bool Create(ISound** out, const char16_t* name, unsigned flags, int algorithm3d, int buffers) override;
    bool CreateFromMemory(ISound** out, const char16_t* name, const void* image, unsigned size,
                          unsigned flags, int buffers) override;
    bool CreateStreaming(ISound** out, const char16_t* name, unsigned flags) override;
    bool CreateStreamingFromMemory(ISound** out, const void* samples, unsigned size,
                                   const platform::audio::WaveFormat& format, unsigned flags) override;
    void RegisterScript(lua_State* L) override;

    platform::audio::Mixer* GetMixer() { return m_mixer.get(); }
    bool HasDevice() const { return m_output != nullptr && m_output->HasDevice(); }
    size_t GetSoundCount() const { return m_sounds.size(); }
    // Streams that no name reaches (made from memory, or under a name already
    // taken); they live until the manager goes.
    size_t GetUnnamedCount() const { return m_unnamed.size(); }

private:
    CSoundManager();
    ~CSoundManager() override;
    bool Register(ISound** out, const char16_t* name, CSound* sound);
    // A sound over an opened wave, played through the mixer and registered.
    bool AddWave(ISound** out, const char16_t* name, std::unique_ptr<CWaveFile> wave, unsigned flags,
                 int buffers);

    std::shared_ptr<platform::audio::Mixer> m_mixer;
    std::unique_ptr<platform::audio::Output> m_output;
    std::map<std::u16string, CSound*> m_sounds;
    std::vector<CSound*> m_unnamed;
};
