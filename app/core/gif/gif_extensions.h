#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The extension blocks a frame carries before its image data, each written as 0x21 and its
// label.
namespace fw {
class ByteSink;
}

namespace fw::gif {

class TGIFExtension {
public:
    virtual ~TGIFExtension() = default;
    virtual std::uint8_t Label() const = 0;
    virtual void SaveToStream(ByteSink& sink) const = 0;
};

// Delay, transparency and disposal of the frame it belongs to.
class TGIFGraphicControlExtension final : public TGIFExtension {
public:
    static constexpr std::uint8_t kLabel = 0xF9;
    std::uint8_t Label() const override { return kLabel; }
    void SaveToStream(ByteSink& sink) const override;
    // The packed byte: disposal in bits 2–4, user input bit 1, transparent colour flag bit 0.
    std::uint8_t PackedFields() const;

    int Disposal = 0; // 0 … 7
    bool UserInput = false;
    bool Transparent = false;
    std::uint16_t Delay = 0; // hundredths of a second
    std::uint8_t TransparentIndex = 0;
};

class TGIFApplicationExtension : public TGIFExtension {
public:
    static constexpr std::uint8_t kLabel = 0xFF;
    std::uint8_t Label() const override { return kLabel; }
    void SaveToStream(ByteSink& sink) const override;
    // The 8-byte application name and 3-byte authentication code.
    virtual std::string Identifier() const = 0;

protected:
    virtual void SaveData(ByteSink& sink) const = 0; // data sub-blocks and terminator
};

// Netscape's looping block: how often the animation repeats after its first play.
class TGIFAppExtNSLoop final : public TGIFApplicationExtension {
public:
    std::string Identifier() const override { return "NETSCAPE2.0"; }

    std::uint16_t LoopCount = 0; // 0 = for ever
    std::uint32_t BufferSize = 0;

protected:
    void SaveData(ByteSink& sink) const override;
};

class TGIFUnknownAppExtension final : public TGIFApplicationExtension {
public:
    std::string Identifier() const override { return m_identifier; }

    std::string m_identifier = std::string(11, ' ');
    std::vector<std::uint8_t> m_data;

protected:
    void SaveData(ByteSink& sink) const override;
};

class TGIFCommentExtension final : public TGIFExtension {
public:
    static constexpr std::uint8_t kLabel = 0xFE;
    std::uint8_t Label() const override { return kLabel; }
    void SaveToStream(ByteSink& sink) const override;

    std::string Text;
};

class TGIFTextExtension final : public TGIFExtension {
public:
    static constexpr std::uint8_t kLabel = 0x01;
    std::uint8_t Label() const override { return kLabel; }
    void SaveToStream(ByteSink& sink) const override;

    std::uint8_t Grid[12] = {}; // text grid position, size, cell size and colours
    std::string Text;
};

} // namespace fw::gif
