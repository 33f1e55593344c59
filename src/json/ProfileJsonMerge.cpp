/*
 * Merges one node tree into another in place. MergeObject walks the source's members and makes
 * sure the target has a member of the same name and kind. It then hands each pair to CopyByKind,
 * which recurses into MergeObject or MergeArray for containers or copies the scalar value.
 * AddChildOfType makes the empty children that both merges then fill.
 */
#include "json/ProfileJsonMerge.h"

#include "json/ProfileJsonArray.h"
#include "json/ProfileJsonObject.h"

#include <vector>

namespace {

// Fills `target`, a fresh or same-kind node, from `source` by the first kind of `type`.
void CopyByKind(int32_t type, IProfileJson* source, IProfileJson* target) {
    if (source == nullptr || target == nullptr) {
        return;
    }
    // The order of these tests decides which setter a mask with several bits reaches: an ordinary
    // integer carries both kTypeInt64 and kTypeInt, so it is copied as Int64.
    if (type & kTypeArray) {
        MergeArray(source, target);
    } else if (type & kTypeObject) {
        MergeObject(source, target);
    } else if (type & kTypeBool) {
        target->SetBool(source->GetBool());
    } else if (type & kTypeDouble) {
        target->SetDouble(source->GetDouble());
    } else if (type & kTypeFloat) {
        target->SetFloat(source->GetFloat());
    } else if (type & kTypeInt64) {
        target->SetInt64(source->GetInt64());
    } else if (type & kTypeInt) {
        target->SetInt(source->GetInt());
    } else if (type & kTypeString) {
        target->SetStringValue(source->GetStringValue());
    }
}

} // namespace

void MergeObject(IProfileJson* source, IProfileJson* target) {
    auto* sourceObject = dynamic_cast<IProfileJsonObject*>(source);
    auto* targetObject = dynamic_cast<IProfileJsonObject*>(target);
    if (sourceObject == nullptr || targetObject == nullptr) {
        return;
    }
    // A copy, so that changes to the target cannot disturb the walk even when both are
    // the same tree.
    std::vector<IProfileJson*> members;
    members.reserve(static_cast<size_t>(sourceObject->GetChildCount()));
    for (int32_t i = 0; i < sourceObject->GetChildCount(); ++i) {
        members.push_back(sourceObject->GetChild(i));
    }

    for (IProfileJson* member : members) {
        const CStringUTF8 name = member->GetName();
        const int32_t type = member->GetType();
        // Once this add has run, the lookup below finds a member, since Adopt indexes a child
        // whose name no lookup found.
        if (targetObject->GetMember(name) == nullptr) {
            AddChildOfType(name, type, targetObject);
        }
        IProfileJson* existing = targetObject->GetMember(name);
        // A repeated name whose indexed member was removed is found by no lookup; the
        // member at hand then stands for itself.
        IProfileJson* model = sourceObject->GetMember(name);
        if (model == nullptr) {
            model = member;
        }
        // Kinds are compared as whole masks, so an integer (0x30) that became a double (0x04)
        // counts as a change; the old member is removed and a fresh one is appended.
        if (existing->GetType() != model->GetType()) {
            targetObject->RemoveMember(name);
            AddChildOfType(name, type, targetObject);
        }
        // The member is looked up again because RemoveMember may have destroyed the one held in
        // existing.
        CopyByKind(type, model, targetObject->GetMember(name));
    }
}

void MergeArray(IProfileJson* source, IProfileJson* target) {
    auto* sourceArray = dynamic_cast<IProfileJsonArray*>(source);
    auto* targetArray = dynamic_cast<IProfileJsonArray*>(target);
    if (sourceArray == nullptr || targetArray == nullptr) {
        return;
    }
    // The target's old elements are dropped rather than merged, so it ends with exactly the
    // source's elements in the source's order.
    targetArray->Clear();
    for (int32_t i = 0; i < sourceArray->GetChildCount(); ++i) {
        IProfileJson* element = sourceArray->GetElement(i);
        IProfileJson* copy = AddChildOfType(element->GetName(), element->GetType(), targetArray);
        CopyByKind(element->GetType(), element, copy);
    }
}

IProfileJson* AddChildOfType(CStringUTF8 name, int32_t type, IProfileJson* target) {
    // The comparison is exact: a mask of 0, as the literal null has, falls through to AddValue.
    if (type == kTypeArray) {
        return target->AddArray(name);
    }
    if (type == kTypeObject) {
        return target->AddObject(name);
    }
    return target->AddValue(name, type);
}
