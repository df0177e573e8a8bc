// The job's surfaces, and their stream "SurfaceParametersList" in the job's
// root storage.
//
// The list hands out surface numbers 1..99, finds surfaces by number, name or
// position (the surface found becomes the current one) and reads and writes
// every surface. It writes version 14 and reads versions 1 to 14 (a later
// version reads like 14), filling what an older version lacks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "surface/SurfaceParams.h"

class CPointDatabase;
namespace platform {
class Storage;
}

class CSurfaceParamsList {
public:
    static constexpr const char* kStreamName = "SurfaceParametersList";
    static constexpr std::int16_t kVersion = 14;
    static constexpr int kMaxSurfaces = 99;
    // Where the maker's name of the surface-limit message is kept.
    static constexpr const char* kMakerSection = "Options";
    static constexpr const char* kMakerValue = "MakerName";
    static constexpr const char* kDefaultMaker = "Quillmar Pty Ltd";

    // An empty list over no storage (Read and Write then do nothing but
    // keep the list as it is).
    CSurfaceParamsList();
    // Keeps the storage, the maker's name (empty: the setting, see MakerName)
    // and the current number, then reads the stream. The drive, folder and
    // job name are not used.
    CSurfaceParamsList(platform::Storage* job, const std::string& drive, const std::string& folder,
                       const std::string& name, const std::string& maker,
                       const CPointDatabase* points, std::int16_t current);
    ~CSurfaceParamsList();
    CSurfaceParamsList(const CSurfaceParamsList&) = delete;
    CSurfaceParamsList& operator=(const CSurfaceParamsList&) = delete;

    // The maker's name from the settings ("Options", "MakerName").
    static std::string MakerName();

    void SetStorage(platform::Storage* job) { m_pStorage = job; }
    platform::Storage* GetStorage() const { return m_pStorage; }
    const std::string& GetMaker() const { return m_maker; }

    int GetCount() const { return static_cast<int>(m_surfaces.size()); }
    // Appends the surface (the list takes it). Refused (false, nothing added,
    // a message shown) when its number lies outside 1..99 or is taken, so
    // that no surface enters the job that its streams cannot name.
    bool Add(std::unique_ptr<CSurfaceParams> surface, bool noMark = false);
    // With one surface or none: nothing, null. Otherwise destroys the surface
    // (when it is in the list), makes the first surface current and answers it.
    CSurfaceParams* Remove(CSurfaceParams* surface);
    CSurfaceParams* RemoveSurface(CSurfaceParams* surface) { return Remove(surface); }
    // The first surface of the number; when none has it, the last surface.
    // Null for an empty list. The answer's number becomes current.
    CSurfaceParams* FindByNumber(int number);
    CSurfaceParams* GetSurface(int number) { return FindByNumber(number); }
    // The surface with exactly that number; null when there is none. Unlike
    // FindByNumber it neither falls back to the last surface nor changes the
    // current number.
    CSurfaceParams* SurfaceByNumber(int number) const;
    // The first surface of the name, without regard to case; else the last.
    CSurfaceParams* FindByName(const std::string& name);
    CSurfaceParams* GetSurfaceByName(const std::string& name) { return FindByName(name); }
    // Throws std::invalid_argument outside the list.
    CSurfaceParams* GetAt(int position);
    CSurfaceParams* GetSurfaceAt(int position) { return GetAt(position); }
    // The surface at the position without making it current; null outside the list.
    const CSurfaceParams* PeekAt(int position) const
    {
        if (position < 0 || position >= GetCount()) return nullptr;
        return m_surfaces[static_cast<std::size_t>(position)].get();
    }
    // The highest number plus one (1 for an empty list). When that would be
    // above 99 the user is told "can only have 99 surfaces" and 0 is answered:
    // there is no number for another surface.
    int NextNumber();

    std::int16_t GetCurrentNumber() const { return m_current; }
    void SetCurrentNumber(std::int16_t number) { m_current = number; }
    bool GetChanged() const { return m_changed != 0; }
    void SetChanged(bool changed) { m_changed = changed ? 1 : 0; }

    // Sets the list's flag when any surface is modified, then answers it.
    bool IsModified();
    void ClearModified();
    void SetModified() { m_modified = 1; }

    // Reads the stream. A missing stream gives one natural surface numbered
    // 1 (and the list stays modified). A damaged stream is reported; the
    // surfaces read whole are kept and the list is not marked modified, so the
    // stream is not replaced unless something changes.
    void Read(const CPointDatabase* points);
    // Writes the stream when the list is modified. False when it could not be
    // written (the user was told; the modified flags stay set).
    bool Write();

    // The bytes of the stream for the list as it stands (version 14).
    std::vector<std::uint8_t> Serialize() const;
    // Replaces the surfaces with those in the bytes. False when the bytes are
    // damaged (the surfaces read whole are kept).
    bool Deserialize(const std::vector<std::uint8_t>& bytes);
    bool WasStreamDamaged() const { return m_damaged; }

    // The list as it stands, to be put back later (a dialog's Cancel). The
    // snapshot remembers which surface object each copy came from, so a
    // restore puts the values back into the same objects where they still
    // exist: pointers to surfaces held elsewhere stay good.
    struct Snapshot {
        std::vector<std::pair<const CSurfaceParams*, std::unique_ptr<CSurfaceParams>>> surfaces;
        std::int16_t current = 1;
        std::uint8_t changed = 0;
        std::int32_t modified = 0;
    };
    Snapshot TakeSnapshot() const;
    // Puts the list back as it was when the snapshot was taken: surfaces added
    // since are destroyed, removed ones come back, all values and flags as
    // they were.
    void RestoreSnapshot(Snapshot snapshot);

private:
    void DeleteAll() { m_surfaces.clear(); }

    std::int16_t m_current = 1;
    platform::Storage* m_pStorage = nullptr;
    std::uint8_t m_changed = 0;
    std::string m_maker;
    std::int32_t m_modified = 0;
    bool m_damaged = false;
    std::vector<std::unique_ptr<CSurfaceParams>> m_surfaces;
};
