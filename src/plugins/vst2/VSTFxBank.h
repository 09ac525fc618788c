#pragma once
// One bank or program image of a VST 2 plug-in in the published FXB and FXP
// layouts: a parameter bank ("FxBk") of program records ("FxCk"), a chunk
// bank ("FBCh") or a chunk program ("FPCh"). Files and the patch hold the
// images big-endian; the record keeps its image in host order. Reading
// checks every count and offset against the image's length, so a damaged
// or crafted image is refused before anything is read past its end. GUI
// thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{

class VSTFxBank
{
public:
    // Offsets of the header fields, the same in every layout.
    static constexpr size_t kChunkMagic = 0;
    static constexpr size_t kByteSize = 4;
    static constexpr size_t kFxMagic = 8;
    static constexpr size_t kVersion = 12;
    static constexpr size_t kFxID = 16;
    static constexpr size_t kFxVersion = 20;
    // numPrograms of a bank, numParams of a program record.
    static constexpr size_t kCount = 24;
    static constexpr size_t kBankHeader = 156;
    static constexpr size_t kProgramName = 28;
    static constexpr size_t kProgramNameSize = 28;
    static constexpr size_t kProgramHeader = 56;

    VSTFxBank() = default;
    virtual ~VSTFxBank() = default;

    // Reads and checks an image; on failure the record keeps its old one.
    bool loadImage(const unsigned char* bytes, size_t length);
    // The same for the whole file; a file above the readers' document
    // bound is refused before it is read.
    bool loadFile(const std::string& path);
    // An empty parameter bank of that many programs of that many
    // parameters, or (program) one program record; false when the counts
    // are negative or memory runs out (the old image is kept).
    bool setSize(int32_t programs, int32_t parameters, bool program);
    // An empty chunk bank ("FBCh", the chunk at 160) or (program) chunk
    // program ("FPCh", the chunk at 60) of that many chunk bytes; false
    // when the size is negative, does not fit the size field or memory runs
    // out (the old image is kept).
    bool setChunkSize(int64_t size, bool program);
    // The chunk bytes of a chunk image; null and 0 for any other.
    unsigned char* getChunk();
    const unsigned char* getChunk() const;
    size_t getChunkSize() const;
    // The big-endian image of a bank; false for an empty record.
    bool getBankImage(std::vector<unsigned char>& out) const;
    // The big-endian image written through a replacing file, so that a
    // failed write keeps the old file; false for an empty record or when
    // anything was not written.
    bool saveBank(const std::string& path) const;
    bool saveProgram(const std::string& path) const;
    void unload();

    // The image's first byte (its header) in host order; null when empty.
    unsigned char* getImage() { return image.empty() ? nullptr : image.data(); }
    bool isEmpty() const { return image.empty(); }
    bool isChunk() const { return chunk; }
    size_t getSize() const { return image.size(); }
    // The four characters of fxMagic ("FxBk", "FxCk", "FBCh", "FPCh").
    std::string getFxMagic() const;
    int32_t getField(size_t offset) const;
    void setField(size_t offset, int32_t value);
    // The program records of a parameter bank, each at its own stride;
    // null past the last one, for a chunk image or an empty record.
    unsigned char* getProgram(int32_t index);
    const unsigned char* getProgram(int32_t index) const;
    int32_t getNumPrograms() const;

    // Fields of a program record.
    static int32_t getRecordParameters(const unsigned char* record);
    static std::string getRecordName(const unsigned char* record);
    // At most 27 characters; the rest of the field is zero.
    static void setRecordName(unsigned char* record, const std::string& name);
    static float getRecordValue(const unsigned char* record, int32_t index);
    static void setRecordValue(unsigned char* record, int32_t index, float value);
    // fxID and fxVersion into the bank header and every record.
    void setIdentity(int32_t fxID, int32_t fxVersion);

private:
    // Converts the image between host and big-endian order (the same
    // operation both ways); checks nothing.
    static void swapImage(std::vector<unsigned char>& bytes, bool toHost);

    bool saveImage(const std::string& path) const;

    std::vector<unsigned char> image;
    bool chunk = false;
};

} // namespace zentor
