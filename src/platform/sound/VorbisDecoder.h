#pragma once
// Ogg Vorbis files through libvorbisfile, decoded to 16-bit signed little-endian
// interleaved samples.
#include <cstdio>
#include <memory>

#include "platform/sound/Decoder.h"

namespace snd {

class VorbisDecoder final : public Decoder {
public:
    // Takes the file, open at its start, and closes it in any case.
    static std::unique_ptr<Decoder> Open(std::FILE* source);
    ~VorbisDecoder() override;

protected:
    int Read(uint8_t* out, int bytes) override;
    bool Exhausted() const override;

private:
    struct File;
    VorbisDecoder(std::unique_ptr<File> file, int rate, int channels);
    std::unique_ptr<File> file_;
};

} // namespace snd
