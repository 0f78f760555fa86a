// SPDX-License-Identifier: GPL-3.0-or-later
#include "ByteStream.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

using namespace Steinberg;

// Serves reads and writes from one byte vector at one shared position, while the Flavour decides
// how far a call falls short of what was asked. Seeking and resizing keep the position between 0
// and the vector's size, so that read can subtract it from the size without wrapping around. A
// write leaves the position behind its last byte, so the owner rewinds or seeks before the bytes
// are read back.
ByteStream::Flavour ByteStream::Flavour::fromByte (std::uint8_t byte)
{
    constexpr int32 largestReads[] = { 0, 1, 3, 7, 64, 4095, 4096, 4097 };
    constexpr int32 largestWrites[] = { 0, 1, 7, 64 };
    // The byte 0x9A, for example, tells the size, reads at most 4095 bytes, writes at most 1 and
    // picks countBeyondAsked. The cast relies on the order of ReadFault's values.
    return { (byte & 1) == 0, largestReads[(byte >> 1) & 7], largestWrites[(byte >> 4) & 3],
             static_cast<ReadFault> (byte >> 6) };
}

namespace
{
size_t piece (size_t count, int32 largest)
{
    return largest > 0 ? std::min (count, (size_t) largest) : count;
}
} // namespace

ByteStream::ByteStream (std::vector<std::uint8_t> bytes, Flavour flavourToUse)
    : data (std::move (bytes)), flavour (flavourToUse)
{
}

tresult PLUGIN_API ByteStream::queryInterface (const TUID iid, void** object)
{
    // Both interfaces derive from FUnknown, so the cast must name one of them; FUnknown is
    // answered through IBStream.
    if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, IBStream::iid))
        *object = static_cast<IBStream*> (this);
    else if (flavour.tellsSize && FUnknownPrivate::iidEqual (iid, ISizeableStream::iid))
        *object = static_cast<ISizeableStream*> (this);
    else
    {
        *object = nullptr;
        return kNoInterface;
    }
    addRef();
    return kResultOk;
}

tresult PLUGIN_API ByteStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytes < 0 || (numBytes > 0 && buffer == nullptr))
        return kInvalidArgument;

    // Only the starting position counts: with 9 bytes, reads from position 4 on are faulty, but
    // one that starts at 3 may run past the middle. An empty stream is faulty from the first read.
    const auto fault = position >= data.size() / 2 ? flavour.readFault : ReadFault::none;
    if (fault == ReadFault::negativeCount || fault == ReadFault::failure)
    {
        if (numBytesRead != nullptr)
            *numBytesRead = fault == ReadFault::negativeCount ? -1 : 0;
        return fault == ReadFault::failure ? kResultFalse : kResultOk;
    }

    // At the end of the data the count is 0 and the result still kResultOk.
    const auto count = piece (std::min ((size_t) numBytes, data.size() - position), flavour.largestRead);
    if (count > 0)
        std::memcpy (buffer, data.data() + position, count);
    position += count;

    // Asking for the largest int32 gets the true count, as one more would overflow.
    const bool overstated = fault == ReadFault::countBeyondAsked && numBytes < std::numeric_limits<int32>::max();
    if (numBytesRead != nullptr)
        *numBytesRead = overstated ? numBytes + 1 : (int32) count;
    return kResultOk;
}

tresult PLUGIN_API ByteStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytes < 0 || (numBytes > 0 && buffer == nullptr))
        return kInvalidArgument;

    const auto count = piece ((size_t) numBytes, flavour.largestWrite);
    const auto* bytes = static_cast<const std::uint8_t*> (buffer);
    // Overwrites in place and grows only past the end: 4 bytes written at position 6 of 8 make 10.
    data.resize (std::max (data.size(), position + count));
    std::copy (bytes, bytes + count, data.begin() + (std::ptrdiff_t) position);
    position += count;

    if (numBytesWritten != nullptr)
        *numBytesWritten = (int32) count;
    return kResultOk;
}

tresult PLUGIN_API ByteStream::seek (int64 pos, int32 mode, int64* result)
{
    const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? (int64) position : (int64) data.size();
    const auto target = base + pos;
    // The end itself is a valid target; a refused seek leaves the position alone.
    if (mode < kIBSeekSet || mode > kIBSeekEnd || target < 0 || target > (int64) data.size())
        return kInvalidArgument;

    position = (size_t) target;
    if (result != nullptr)
        *result = target;
    return kResultTrue;
}

tresult PLUGIN_API ByteStream::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = (int64) position;
    return kResultTrue;
}

tresult PLUGIN_API ByteStream::getStreamSize (int64& size)
{
    size = (int64) data.size();
    return kResultOk;
}

tresult PLUGIN_API ByteStream::setStreamSize (int64 size)
{
    if (size < 0)
        return kInvalidArgument;
    data.resize ((size_t) size);
    // Shrinking pulls the position back to the new end.
    position = std::min (position, data.size());
    return kResultOk;
}
