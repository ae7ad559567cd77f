// The structured decode of one record for scripts: every field of the current USB PD
// revision that the record carries (control, data and extended messages including EPR,
// every PDO and APDO kind, the request object of each supply kind, VDMs and identity,
// BIST, Alert, Status), in SI units.
//
//   sop, header {type, name, revision, power_role, data_role, id, objects, extended},
//   extended_header, objects [{raw, ...fields}], vbus_v, vbus_a, time_s
#pragma once
#include "core/pd/pd_json.h"
#include "core/pd/pd_record.h"
#include "core/pd/pd_store.h"

namespace voltarc::pd {

Json DecodeStructured(const PdCaptureRecord& record, const RequestContext& context = {});

// The standard's name of a message (e.g. "PS_RDY", "EPR_Source_Capabilities"), or
// "Reserved (n)".
std::string StandardMessageName(const PdCaptureRecord& record);

}  // namespace voltarc::pd
