// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Vst3Sdk.h"

#include <atomic>
#include <cstdint>
#include <vector>

// A host's stream over bytes in memory, for the plug-in to read a state from or write one to. Hosts
// differ in what their streams offer, so this one can hide its size, return less than a read asks, take
// less than a write offers, and, as a broken host's stream might, fail its reads or report counts that no
// read can make.
class ByteStream final : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
public:
    // What every read from the middle of the stream on does instead of handing over bytes.
    enum class ReadFault
    {
        none,
        negativeCount,     // copies nothing and reports -1 bytes
        countBeyondAsked,  // copies what it would and reports one byte more than asked
        failure,           // copies nothing and returns kResultFalse
    };

    struct Flavour
    {
        bool tellsSize = true;
        Steinberg::int32 largestRead = 0;  // 0: as many bytes as asked
        Steinberg::int32 largestWrite = 0; // 0: as many bytes as offered
        ReadFault readFault = ReadFault::none;

        // Bit 0 set hides the size; bits 1 to 3 pick the largest read, bits 4 and 5 the largest write,
        // bits 6 and 7 the fault.
        static Flavour fromByte (std::uint8_t byte);
    };

    ByteStream (std::vector<std::uint8_t> bytes, Flavour flavour);
    virtual ~ByteStream() = default;

    const std::vector<std::uint8_t>& bytes() const { return data; }
    void rewind() { position = 0; }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    // The stream lives on its owner's stack, so counting references never deletes it.
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override;

    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override;
    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64 size) override;

private:
    std::vector<std::uint8_t> data;
    Flavour flavour;
    size_t position = 0;
    std::atomic<Steinberg::uint32> references { 1 };
};
