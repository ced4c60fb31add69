#pragma once

// Sounds of the image buttons and the message dialog. The program plays no audio of its own:
// sounds go to the wave output, which is silent unless another one is installed.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

struct TSaveError;

class QIODevice;

// How a wave is played.
enum TSoundFlag : unsigned {
    sndMemory = 1u << 0,     // the wave is in memory (always)
    sndAsync = 1u << 1,
    sndNoDefault = 1u << 2,
    sndLoop = 1u << 3,
    sndNoStop = 1u << 4,
};

enum class TSystemSound { Default, Asterisk, Exclamation, Question };

class TWaveOutput {
public:
    virtual ~TWaveOutput() = default;
    virtual void PlayWave(const QByteArray& wave, unsigned flags) = 0;
    virtual void StopWave() = 0;
    virtual void PlaySystemSound(TSystemSound sound) = 0;
};

// The output in use (silent by default); SetWaveOutput installs another (not owned), nullptr
// restores the silent one.
TWaveOutput& WaveOutput();
void SetWaveOutput(TWaveOutput* output);

// The bytes of a WAV file.
class TepWave {
public:
    using TNotifyEvent = std::function<void(TepWave* sender)>;

    const QByteArray& Data() const { return m_data; }
    void SetData(const QByteArray& data);
    bool Modified() const { return m_modified; }
    void SetModified(bool value) { m_modified = value; }
    bool IsEmpty() const { return m_data.isEmpty(); }

    // Copies the other wave's bytes; a null source leaves the data as it is. Either way the
    // change notification fires.
    void Assign(const TepWave* source);
    // The data becomes the rest of the device from its position.
    void ReadData(QIODevice& device);
    void WriteData(QIODevice& device) const;
    bool LoadFromFile(const QString& fileName);
    // The sound written whole or not at all; false, with the cause in *error when given.
    [[nodiscard]] bool SaveToFile(const QString& fileName, TSaveError* error = nullptr) const;

    TNotifyEvent OnChange;

private:
    void changed();
    QByteArray m_data;
    bool m_modified = false;
};

enum TepWavePlayOpt : unsigned {
    wpoSync = 1u << 0,
    wpoAsync = 1u << 1,
    wpoNoDefault = 1u << 2,
    wpoLoop = 1u << 3,
    wpoNoStop = 1u << 4,
};
using TOptionsSet = unsigned;

class TepWavePlayer : public QObject {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* sender)>;

    explicit TepWavePlayer(QObject* parent = nullptr);
    ~TepWavePlayer() override;

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value) { m_enabled = value; }
    TOptionsSet Options() const { return m_options; }
    void SetOptions(TOptionsSet value) { m_options = value; }
    TepWave& Wave() { return m_wave; }
    const TepWave& Wave() const { return m_wave; }
    void SetWave(const TepWave& value) { m_wave.Assign(&value); }
    // The play flags of the options.
    unsigned PlayFlags() const;
    void Play();

    TNotifyEvent BeforePlay;
    TNotifyEvent AfterPlay;

private:
    bool m_enabled = true;
    TOptionsSet m_options = wpoSync;
    TepWave m_wave;
};
