#pragma once
// The makers of built-in module types. A generator knows one module class and
// the constant constructor arguments of one registry row; create() makes a new
// module of that class with them. One class can stand behind several rows that
// differ only in their arguments (a mixer with 4, 8 or 16 inputs), which is
// why the arguments live in the generator and not in the class.
//
// A generator only constructs; the binder wraps it in the generator of its
// registry row, which gives the module the row's identifier as its type
// identifier (BuiltinModuleBinder.h). The new module has no context, no
// channels, no name and no parent yet. GUI thread; a generator
// never changes after construction and holds no pointer to anything it made.

#include "model/module/Trunel.h"

#include <cstdint>
#include <type_traits>

namespace zentor
{

namespace detail
{
template <typename M, typename = void> struct ReservedBytes
{
    static constexpr uint64_t value = 0;
};
template <typename M> struct ReservedBytes<M, std::void_t<decltype(M::kReservedBytes)>>
{
    static constexpr uint64_t value = M::kReservedBytes;
};
} // namespace detail

// The memory a module of class M reserves and touches when it is made, beyond
// what every module holds: its static kReservedBytes, 0 when it declares none.
template <typename M> inline constexpr uint64_t reservedBytesOf = detail::ReservedBytes<M>::value;

class Generator
{
public:
    virtual ~Generator() = default;
    // A newly allocated module, owned by the caller. A constructor that throws
    // leaves nothing allocated and the generator usable.
    virtual Trunel* create() = 0;
    // What each module made reserves beyond an ordinary module (reservedBytesOf).
    virtual uint64_t reservedBytes() const { return 0; }
};

template <typename M> class Generator0 : public Generator
{
public:
    Generator0() = default;
    Trunel* create() override { return new M(); }
    uint64_t reservedBytes() const override { return reservedBytesOf<M>; }
};

template <typename M, typename A1> class Generator1 : public Generator
{
public:
    explicit Generator1(const A1& a1) : a1(a1) {}
    Trunel* create() override { return new M(a1); }
    uint64_t reservedBytes() const override { return reservedBytesOf<M>; }

private:
    const A1 a1;
};

template <typename M, typename A1, typename A2> class Generator2 : public Generator
{
public:
    Generator2(const A1& a1, const A2& a2) : a1(a1), a2(a2) {}
    Trunel* create() override { return new M(a1, a2); }
    uint64_t reservedBytes() const override { return reservedBytesOf<M>; }

private:
    const A1 a1;
    const A2 a2;
};

template <typename M, typename A1, typename A2, typename A3> class Generator3 : public Generator
{
public:
    Generator3(const A1& a1, const A2& a2, const A3& a3) : a1(a1), a2(a2), a3(a3) {}
    Trunel* create() override { return new M(a1, a2, a3); }
    uint64_t reservedBytes() const override { return reservedBytesOf<M>; }

private:
    const A1 a1;
    const A2 a2;
    const A3 a3;
};

namespace detail
{
template <typename M, typename... A> struct GeneratorClass;
template <typename M> struct GeneratorClass<M>
{
    using type = Generator0<M>;
};
template <typename M, typename A1> struct GeneratorClass<M, A1>
{
    using type = Generator1<M, A1>;
};
template <typename M, typename A1, typename A2> struct GeneratorClass<M, A1, A2>
{
    using type = Generator2<M, A1, A2>;
};
template <typename M, typename A1, typename A2, typename A3> struct GeneratorClass<M, A1, A2, A3>
{
    using type = Generator3<M, A1, A2, A3>;
};
} // namespace detail

// The generator class that keeps arguments of types A... for M:
// GeneratorFor<MatrixMixer, unsigned int, bool> is Generator2<MatrixMixer, unsigned int, bool>.
template <typename M, typename... A> using GeneratorFor = typename detail::GeneratorClass<M, A...>::type;

} // namespace zentor
