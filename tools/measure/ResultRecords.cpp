#include "ResultRecords.h"

Record fileRecord (const FileMeasurement& file, const std::optional<DeliveryTarget>& target)
{
    Record record {
        { "file", file.name.toStdString() },
        { "sampleRate", file.sampleRate },
        { "channels", file.channels },
        { "layout", file.layout },
        { "seconds", file.seconds },
    };
    for (std::size_t i = 0; i < meterReadings.size(); ++i)
        record.push_back ({ std::string (meterReadings[i].key), file.last[i] });
    record.push_back ({ "maxSamplePeak", file.maxSamplePeak });
    record.push_back ({ "maxTruePeak", file.maxTruePeak });
    if (target)
        addVerdict (record, *target, file.last[readingIndex ("lufsI")], file.maxTruePeak);
    return record;
}

void addVerdict (Record& record, const DeliveryTarget& target, float integratedLufs, float maxTruePeak)
{
    const auto verdict = judge (target, integratedLufs, maxTruePeak);
    record.push_back ({ "target", target.name });
    record.push_back ({ "verdict", std::string (verdict.pass ? "pass" : "fail") });
    record.push_back ({ "why", verdict.reason });
    if (verdict.offset)
        record.push_back ({ "targetOffset", *verdict.offset });
    else
        record.push_back ({ "targetOffset", std::monostate() });
    record.push_back ({ "truePeakMargin", verdict.truePeakMargin });
}

std::vector<std::string> fileRecordKeys (bool withTarget)
{
    FileMeasurement nothing;
    std::vector<std::string> keys;
    const auto target = withTarget ? parseDeliveryTarget (deliveryPresets[0].name) : std::nullopt;
    for (const auto& field : fileRecord (nothing, target))
        keys.push_back (field.key);
    return keys;
}

Record albumRecord (const AlbumFigures& album, const std::optional<DeliveryTarget>& target)
{
    Record record {
        { "album", album.files },
        { "seconds", album.seconds },
        { "lufsI", album.lufsI },
        { "lra", album.lra },
        { "maxMomentary", album.maxMomentary },
        { "maxShortTerm", album.maxShortTerm },
        { "plr", album.plr },
        { "maxSamplePeak", album.maxSamplePeak },
        { "maxTruePeak", album.maxTruePeak },
    };
    if (target)
        addVerdict (record, *target, album.lufsI, album.maxTruePeak);
    return record;
}

std::vector<std::string> albumRecordKeys (bool withTarget)
{
    std::vector<std::string> keys;
    const auto target = withTarget ? parseDeliveryTarget (deliveryPresets[0].name) : std::nullopt;
    for (const auto& field : albumRecord ({}, target))
        keys.push_back (field.key);
    return keys;
}

bool passes (const Record& record)
{
    const auto* verdict = findField (record, "verdict");
    return verdict == nullptr || std::get<std::string> (verdict->value) == "pass";
}

const Field* findField (const Record& record, std::string_view key)
{
    for (const auto& field : record)
        if (field.key == key)
            return &field;
    return nullptr;
}
