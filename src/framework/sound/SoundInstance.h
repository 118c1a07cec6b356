#pragma once
// One playing copy of a loaded sound on one channel (SoundManager.h). Volumes are factors 0..1, pans
// hundredths of a decibel from -10000 (left) to 10000 (right).
namespace Zest {

class SoundInstance {
public:
    virtual ~SoundInstance() = default;

    // Stops it and hands it back: the manager deletes it later. Never delete an instance.
    virtual void Release() = 0;
    virtual void SetBaseVolume(double volume) = 0;
    virtual void SetBasePan(int pan) = 0;
    virtual void AdjustPitch(double semitones) = 0;
    virtual void SetVolume(double volume) = 0;
    virtual void SetPan(int pan) = 0;
    // From the start. With auto-release the instance releases itself once it has finished.
    virtual bool Play(bool looping, bool autoRelease) = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsReleased() = 0;
    virtual double GetVolume() = 0;
};

} // namespace Zest
