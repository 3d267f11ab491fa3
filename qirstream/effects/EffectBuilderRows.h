#pragma once

namespace qirstream {

// The object builder's rows for the animation and effect classes, so that a
// light script and everything in it reads back by type name. The rows are
// registered before main in every program this file is linked into; Register
// is idempotent, and calling it is what pulls this file out of the static
// library (the facade does so).
class EffectBuilderRows {
public:
    static void Register();
};

} // namespace qirstream
