/*
 * Implements the spectral modules' shared helpers: the PVOC file choice, the transform selection
 * and the zeroed arrays. An array's memory comes from one of two allocators, and a flag set on
 * allocation tells reset which one has to take it back.
 */
#include "modules/spectral/SpectralSupport.h"

#include "engine_records/TrunelContext.h"
#include "foundation/AlignedMemory.h"
#include "foundation/Constants.h"
#include "foundation/Singleton.h"
#include "foundation/Translation.h"
#include "media/MediaPool.h"
#include "model/module/Trunel.h"
#include "model/module/TrunelStorage.h"
#include "model/parameters/Parameter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace zentor
{

Parameter& declarePVOCFileChoice(TextDeclaration declaration, const char* none)
{
    MediaPool& pool = Singleton<MediaPool>::instance();
    std::vector<std::string> choices{translate(none)};
    std::vector<std::string> paths;
    pool.getPaths(MediaPool::kPVOC, paths);
    for (const std::string& path : paths)
        choices.push_back(pool.getName(path));
    // The default is the same translated text as the first choice, so the two must stay alike.
    Parameter& choice = declaration.defaultValue(translate(none)).control(GuiType::Choice).parameter();
    choice.setAttribute(ParameterAttributes::isFilename, "1");
    choice.setAttribute(ParameterAttributes::isMediaPoolPVOC, "1");
    choice.addChoices(choices);
    return choice;
}

namespace
{

constexpr size_t kPackedAlignment = 64;

} // namespace

FFTReal* chooseTransform(const DSPInfo* dsp, const TrunelContext* context)
{
    if (dsp && dsp->ownFFT)
        return dsp->ownFFT;
    return context ? context->getFFTReal() : nullptr;
}

template <typename T> bool AlignedArray<T>::allocate(size_t wanted)
{
    reset();
    // A request for zero elements still gets room for four, so success always means a non-null
    // pointer.
    const size_t bytes = roundedFloatCount(wanted) * sizeof(T);
    values = static_cast<T*>(alignedAlloc(bytes == 0 ? sizeof(T) * 4 : bytes));
    if (!values)
        return false;
    std::memset(static_cast<void*>(values), 0, bytes == 0 ? sizeof(T) * 4 : bytes);
    // The count is the requested size without padding, so clear later covers just those elements,
    // while the first zeroing covers the padding too.
    count = wanted;
    return true;
}

template <typename T> bool AlignedArray<T>::allocatePacked(size_t wanted)
{
    reset();
    const size_t bytes = std::max<size_t>(roundedFloatCount(wanted), 4) * sizeof(T);
    try
    {
        values = static_cast<T*>(TrunelStorage::allocate(bytes, kPackedAlignment));
    }
    catch (const std::bad_alloc&)
    {
        // The earlier reset left the array empty and unpacked, so a failure needs no further
        // cleanup.
        return false;
    }
    std::memset(static_cast<void*>(values), 0, bytes);
    count = wanted;
    packed = true;
    return true;
}

template <typename T> void AlignedArray<T>::reset()
{
    // The flag must be read before it is cleared, since memory has to return to the allocator it
    // came from.
    if (packed)
        TrunelStorage::release(values, kPackedAlignment);
    else
        alignedFree(values);
    values = nullptr;
    count = 0;
    packed = false;
}

template <typename T> void AlignedArray<T>::clear()
{
    if (values)
        std::memset(static_cast<void*>(values), 0, count * sizeof(T));
}

// The member definitions live in this source file, so another element type needs its own
// instantiation here to link.
template class AlignedArray<float>;
template class AlignedArray<double>;

} // namespace zentor
