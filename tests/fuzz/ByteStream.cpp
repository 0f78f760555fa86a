// SPDX-License-Identifier: GPL-3.0-or-later
#include "ByteStream.h"

#include <algorithm>
#include <cstring>
#include <iterator>

using namespace Steinberg;

ByteStream::Flavour ByteStream::Flavour::fromByte (std::uint8_t byte)
{
    constexpr int32 largestReads[] = { 0, 1, 3, 7, 64, 4095, 4096, 4097 };
    return { (byte & 1) == 0, largestReads[(byte >> 1) & 7] };
}

ByteStream::ByteStream (std::vector<std::uint8_t> bytes, Flavour flavourToUse)
    : data (std::move (bytes)), flavour (flavourToUse)
{
}

tresult PLUGIN_API ByteStream::queryInterface (const TUID iid, void** object)
{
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

    auto count = std::min ((size_t) numBytes, data.size() - position);
    if (flavour.largestRead > 0)
        count = std::min (count, (size_t) flavour.largestRead);

    if (count > 0)
        std::memcpy (buffer, data.data() + position, count);
    position += count;

    if (numBytesRead != nullptr)
        *numBytesRead = (int32) count;
    return kResultOk;
}

tresult PLUGIN_API ByteStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytes < 0 || (numBytes > 0 && buffer == nullptr))
        return kInvalidArgument;

    const auto* bytes = static_cast<const std::uint8_t*> (buffer);
    data.resize (std::max (data.size(), position + (size_t) numBytes));
    std::copy (bytes, bytes + numBytes, data.begin() + (std::ptrdiff_t) position);
    position += (size_t) numBytes;

    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult PLUGIN_API ByteStream::seek (int64 pos, int32 mode, int64* result)
{
    const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? (int64) position : (int64) data.size();
    const auto target = base + pos;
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
    position = std::min (position, data.size());
    return kResultOk;
}
