#pragma once

#include "AlbumSummary.h"
#include "DeliveryTargets.h"
#include "MeasureSession.h"

#include <string>
#include <variant>
#include <vector>

// The version of the records' layout. Keys are only ever added; the version
// grows when one is, so a reader can tell what to expect.
inline constexpr int schemaVersion = 3;

struct Field
{
    std::string key;
    using Value = std::variant<std::monostate, std::string, double, float, int>;
    Value value;
};

// One line of output, its fields in the order every format writes them.
using Record = std::vector<Field>;

Record fileRecord (const FileMeasurement& file, const std::optional<DeliveryTarget>& target);

// The keys a file's record holds, in order, for a header written before any file is measured.
std::vector<std::string> fileRecordKeys (bool withTarget);

Record albumRecord (const AlbumFigures& album, const std::optional<DeliveryTarget>& target);
std::vector<std::string> albumRecordKeys (bool withTarget);

// The keys a verdict adds to a record.
void addVerdict (Record& record, const DeliveryTarget& target, float integratedLufs, float maxTruePeak);
bool passes (const Record& record);

const Field* findField (const Record& record, std::string_view key);
