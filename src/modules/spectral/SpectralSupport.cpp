#include "modules/spectral/SpectralSupport.h"

#include "engine/TrunelContext.h"
#include "foundation/AlignedMemory.h"

#include <cstring>

namespace zentor
{

FFTReal* chooseTransform(const DSPInfo* dsp, const TrunelContext* context)
{
    if (dsp && dsp->ownFFT)
        return dsp->ownFFT;
    return context ? context->getFFTReal() : nullptr;
}

template <typename T> bool AlignedArray<T>::allocate(size_t wanted)
{
    reset();
    const size_t bytes = roundedFloatCount(wanted) * sizeof(T);
    values = static_cast<T*>(alignedAlloc(bytes == 0 ? sizeof(T) * 4 : bytes));
    if (!values)
        return false;
    std::memset(static_cast<void*>(values), 0, bytes == 0 ? sizeof(T) * 4 : bytes);
    count = wanted;
    return true;
}

template <typename T> void AlignedArray<T>::reset()
{
    alignedFree(values);
    values = nullptr;
    count = 0;
}

template <typename T> void AlignedArray<T>::clear()
{
    if (values)
        std::memset(static_cast<void*>(values), 0, count * sizeof(T));
}

template class AlignedArray<float>;
template class AlignedArray<double>;

} // namespace zentor
