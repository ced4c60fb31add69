/*
 * Holds wave data and plays it through one process-wide output set by SetWaveOutput, falling back
 * to an output that does nothing when none is set.
 */
#include "uVXGifWavctrl.h"

#include "uSaveFile.h"

#include <QFile>
#include <QIODevice>

namespace {
class TSilentWaveOutput : public TWaveOutput {
public:
    void PlayWave(const QByteArray&, unsigned) override {}
    void StopWave() override {}
    void PlaySystemSound(TSystemSound) override {}
};

// Not owned; null selects the silent output.
TWaveOutput* g_output = nullptr;
} // namespace

TWaveOutput& WaveOutput()
{
    static TSilentWaveOutput silent;
    return g_output ? *g_output : silent;
}

void SetWaveOutput(TWaveOutput* output)
{
    g_output = output;
}

void TepWave::changed()
{
    m_modified = true;
    if (OnChange)
        OnChange(this);
}

void TepWave::SetData(const QByteArray& data)
{
    m_data = data;
    changed();
}

void TepWave::Assign(const TepWave* source)
{
    // A null source keeps the data but still counts as a change.
    if (source)
        m_data = source->m_data;
    changed();
}

void TepWave::ReadData(QIODevice& device)
{
    m_data = device.readAll();
    changed();
}

void TepWave::WriteData(QIODevice& device) const
{
    device.write(m_data);
}

bool TepWave::LoadFromFile(const QString& fileName)
{
    QFile f(fileName);
    // A file that cannot be opened leaves the data and the modified flag untouched.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    ReadData(f);
    return true;
}

bool TepWave::SaveToFile(const QString& fileName, TSaveError* error) const
{
    return SaveFileData(fileName, m_data, error);
}

TepWavePlayer::TepWavePlayer(QObject* parent)
    : QObject(parent)
{
}

TepWavePlayer::~TepWavePlayer()
{
    WaveOutput().StopWave();
}

unsigned TepWavePlayer::PlayFlags() const
{
    // Data always goes from memory; for example, wpoAsync|wpoLoop gives
    // sndMemory|sndAsync|sndLoop.
    unsigned flags = sndMemory;
    if (m_options & wpoAsync)
        flags |= sndAsync;
    if (m_options & wpoNoDefault)
        flags |= sndNoDefault;
    if (m_options & wpoLoop)
        flags |= sndLoop;
    if (m_options & wpoNoStop)
        flags |= sndNoStop;
    return flags;
}

void TepWavePlayer::Play()
{
    // BeforePlay and AfterPlay run even when the player is disabled, and BeforePlay runs before
    // the data is read, so it can change what plays.
    if (BeforePlay)
        BeforePlay(this);
    if (m_enabled)
        WaveOutput().PlayWave(m_wave.Data(), PlayFlags());
    if (AfterPlay)
        AfterPlay(this);
}
