// The layers of a job: named groups to which every point belongs, with the
// display settings that linework strings may take over. A point record keeps
// the position of its layer in this table as its layer index.
//
// The job file keeps the table in two streams of its root storage:
// "layers_new" (the full records) and "layers" (the fixed-width head of each
// record in an older form).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {
class ArchiveReader;
class ArchiveWriter;
class Storage;
}  // namespace platform

class CPointDatabase;

struct LayerRecord {
    static constexpr int kLabelSlots = 7;
    static constexpr int kLabelValues = 6;

    // The fixed-width head (69 bytes in the streams).
    std::uint16_t layerNumber = 0;  // equals the position in the table
    std::string name;               // at most 32 Windows-1252 bytes
    std::int16_t legacyWord1 = -1;
    std::uint32_t colour = 0;  // COLORREF 0x00BBGGRR
    std::int16_t legacyWord2 = 32;
    std::int16_t lockWord = 0;  // non-zero: locked
    std::int16_t legacyWord3 = -1;
    std::array<char, 9> legacyText1{};  // carried byte for byte
    std::array<char, 9> legacyText2{};
    std::int32_t legacyNumber = 0;

    // The rest of the record.
    std::string linetypeName;
    std::int32_t lineWidth = 1;
    std::string surfaces;
    std::int32_t fill = 0;
    std::uint32_t fillColour = 0;
    std::int32_t reservedNumber1 = 0;
    std::string reservedText1;
    std::int32_t reservedNumber2 = 1;
    std::int32_t reservedNumber3 = 1;
    std::array<std::int32_t, kLabelSlots> labelSwitches{};
    std::array<std::uint32_t, kLabelSlots> labelColours{};
    std::array<std::string, kLabelSlots> labelFonts;
    std::array<std::string, kLabelSlots> labelTexts;
    std::array<double, kLabelSlots> labelHeights{};
    std::int32_t labelMode = 2;  // 2: strings are labelled with the layer name
    std::array<std::string, kLabelSlots> labelNames;
    std::array<double, kLabelValues> labelValues{};
    std::int32_t reservedNumber4 = 0;
    double reservedValue1 = 0;
    std::int32_t reservedNumber5 = 0;
    std::int32_t reservedNumber6 = 0;
    double reservedValue2 = 0;
    double reservedValue3 = 0;
    std::string reservedText2;
};

class CLayerTable {
public:
    // Newest versions of the two streams, the ones Save writes.
    static constexpr std::int32_t kLayersNewVersion = 6;
    static constexpr std::int32_t kLayersVersion = 2;
    static constexpr std::size_t kHeadSize = 69;       // "layers" v2 and block A head
    static constexpr std::size_t kHeadSizeV1 = 67;     // "layers" v1
    static constexpr std::size_t kRawRecordSize = 67;  // oldest raw form
    static constexpr int kRawRecordCount = 256;

    CLayerTable();
    ~CLayerTable();
    CLayerTable(const CLayerTable&) = delete;
    CLayerTable& operator=(const CLayerTable&) = delete;

    // Binds the point database whose records carry layer indices into this
    // table. Unbind (nullptr) while that database is closed.
    void SetPointDatabase(CPointDatabase* points) { m_points = points; }
    CPointDatabase* GetPointDatabase() const { return m_points; }

    int GetCount() const { return static_cast<int>(m_layers.size()); }
    // The layer at index, or layer 0 when index is not below the count. An
    // empty table first gets layer "0" (colour 255, "Continuous").
    LayerRecord* GetLayer(unsigned index);
    // Name of the layer (layer 0 when out of range), trimmed, upper-cased;
    // "0" when that leaves nothing.
    std::string GetLayerName(unsigned index);
    // GetLayerName of the record's layer; "???" when it is not in the table.
    std::string GetPointLayerName(int record);

    // Position of the layer of that name (ignoring case); adds it with
    // colour 255 when absent.
    int FindOrAdd(const std::string& name);
    // Position of the layer of that name; adds it with the colour and
    // linetype name when absent.
    int AddLayer(const std::string& name, std::uint32_t colour, const std::string& linetypeName);
    // Finds or adds the layer (new ones take the colour) and puts the point
    // record on it.
    int SetPointLayer(int record, const std::string& name, std::uint32_t colour);
    // Locks the layer (lock word -1); nullptr when index is not a position.
    LayerRecord* LockLayer(int index);
    std::int16_t GetLockWord(unsigned index);
    // Whether the live point of that number lies on a locked layer.
    bool IsPointLocked(int pointNumber);

    // Merges layers whose trimmed, upper-cased names repeat into the one of
    // lowest position and removes layers named "DELETE LAYER", moving the
    // points along (those of a removed "DELETE LAYER" go to layer 0). Does
    // nothing when no point database is bound or the bound one is closed.
    void MergeDuplicates();
    // The table half of the merge: merges and removes the layers and returns,
    // for every old position, the new position its points belong on. The
    // caller moves the points.
    std::vector<int> MergeLayers();

    // Replaces the table with the one stored in the job (root storage). A
    // stream that cannot be read completely is reported to the user and
    // marked damaged; the job still opens with what could be read.
    std::int16_t Load(platform::Storage* root);
    // Writes "layers" and "layers_new". A stream found damaged by Load keeps
    // its bytes unless SetOverwriteDamaged(true) was called.
    std::int16_t Save(platform::Storage* root);

    // Load over the streams' bytes; nullopt for a stream the job lacks.
    void LoadStreams(std::optional<std::span<const std::uint8_t>> layersNew,
                     std::optional<std::span<const std::uint8_t>> layers);
    // The bytes Save writes.
    std::vector<std::uint8_t> SaveLayersNewBytes() const;
    std::vector<std::uint8_t> SaveLayersBytes() const;

    bool IsDamaged() const { return m_layersNewDamaged || m_layersDamaged; }
    bool IsLayersNewDamaged() const { return m_layersNewDamaged; }
    bool IsLayersDamaged() const { return m_layersDamaged; }
    void SetOverwriteDamaged(bool overwrite) { m_overwriteDamaged = overwrite; }
    bool GetOverwriteDamaged() const { return m_overwriteDamaged; }

    // Fills fields 11 on with their defaults, clears the name, colour, lock
    // word and legacy texts, and sets legacy word 2 to 32.
    static LayerRecord* SetDefaults(LayerRecord* record);

private:
    int FindByName(const std::string& name) const;
    int Append(const std::string& name, std::uint32_t colour);
    void Clear();
    void EnsureLayerZero();
    bool LoadLayersNew(std::span<const std::uint8_t> bytes);
    void LoadLayers(std::span<const std::uint8_t> bytes);
    std::vector<std::unique_ptr<LayerRecord>> ReadLayerHeads(std::span<const std::uint8_t> bytes,
                                                             bool& damaged) const;
    void RecoverFromHeads(std::span<const std::uint8_t> layersNew,
                          std::span<const std::uint8_t> layers);
    void AppendKeepingPositions(std::vector<std::unique_ptr<LayerRecord>>& records);

    std::string m_rememberedName;
    int m_rememberedPos = -1;
    CPointDatabase* m_points = nullptr;
    std::vector<std::unique_ptr<LayerRecord>> m_layers;

    int m_blankCounter = 1;
    bool m_layersNewDamaged = false;
    bool m_layersDamaged = false;
    bool m_overwriteDamaged = false;
};
