#pragma once
#include "platform/RefCounted.h"
#include "platform/TextValue.h"
#include <cstdint>

class ParamBag;

// What a list run reports to its sink before and after each action.
class ActionProgress : public RefCounted {
public:
    uint32_t total = 0;
    uint32_t completed = 0;
    TextValue name;
    TextValue description;
    int32_t executed = 0;
    int32_t result = 0;
};

// Decision: 0 go on (a failure is forgiven), 1 abort, 2 run the same action again.
using ProgressSink = int (*)(ActionProgress* progress, ParamBag* userData);
