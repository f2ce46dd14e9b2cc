/*
 * Mirrors the engine's rigidbodies and colliders into a Bullet dynamics world, and carries poses,
 * velocities and trigger events back. Structural changes are queued and settled by Flush: bodies
 * first, then colliders, then the bodies whose shape must be rebuilt. Transform watchers fill the
 * dirty lists, which PushTransforms drains. Step runs flush, push, pending forces, one Bullet
 * step, pose write-back and trigger delivery in that order. Queries call Flush themselves, so they
 * see structural changes that were queued just before them. The slots and indices kept in the
 * states must match the lists they point into.
 */
#include "engine/physics/BulletSimulation.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

constexpr float MIN_SHAPE_EXTENT = 0.0005f;     // metres: degenerate sizes are raised to this
constexpr btScalar DEFAULT_MARGIN = 0.04f;      // Bullet's convex margin, metres
constexpr btScalar MARGIN_FRACTION = 0.5f;      // small shapes keep at most this share of their half size as margin
constexpr int MAX_PLAIN_COMPOUND_CHILDREN = 8;  // beyond this a compound keeps a tree of its children
// The broadphase's trees grow one leaf at a time beside the nearest leaf, so bodies added row by
// row, as a level is built, make a chain as deep as the rows are long: every later insertion, ray
// and box query walks it. A flush adds a batch of at least this many bodies in bit-reversed order
// of the queue (neighbours in the queue land far apart), which keeps the trees shallow.
constexpr size_t SPREAD_BATCH = 64;

// Reorders `items` so that item i goes to the place of i's bits reversed; `scratch` keeps its memory.
template <typename T>
void SpreadOut(std::vector<T*>& items, std::vector<T*>& scratch) {
    if (items.size() < SPREAD_BATCH) return;
    // Finds the smallest power of two that covers the batch: 64 items give 6 bits, 65 give 7.
    int bits = 0;
    while ((size_t{1} << bits) < items.size()) ++bits;
    scratch.clear();
    // Runs over the whole power of two, since reversing the bits permutes that range and not the
    // shorter one. With 100 items (7 bits), i = 1 picks item 64 and i = 3 picks item 96, while i =
    // 7 gives 112 and is skipped below. Each item is still taken exactly once.
    for (size_t i = 0; i < (size_t{1} << bits); ++i) {
        size_t reversed = 0;
        for (int b = 0; b < bits; ++b)
            if (i & (size_t{1} << b)) reversed |= size_t{1} << (bits - 1 - b);
        if (reversed < items.size()) scratch.push_back(items[reversed]);
    }
    items.swap(scratch);
}

btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
btTransform ToBt(Vec3 position, Quat rotation) { return btTransform(ToBt(rotation), ToBt(position)); }
Vec3 ToVec(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
// The engine's quaternion constructor takes w first and Bullet's takes it last; mixing them up
// compiles and gives wrong rotations.
Quat ToQuat(const btQuaternion& q) { return Quat(float(q.w()), float(q.x()), float(q.y()), float(q.z())); }

// Compares exactly, without a tolerance. A frame that is off by a rounding error counts as moved,
// which costs its body a compound shape but keeps the offset.
bool IsIdentity(const btTransform& t) {
    return t.getOrigin() == btVector3(0, 0, 0) && t.getRotation() == btQuaternion::getIdentity();
}

// Builds the shape with the collider's world scale baked in, so a change of scale needs a new
// shape. Negative sizes and scales count by their magnitude. The collider's center is left to the
// frame the shape is placed with.
std::unique_ptr<btCollisionShape> MakeShape(const ColliderShape& shape, Vec3 scale) {
    const Vec3 s = glm::abs(scale);
    if (shape.kind == ColliderShape::Kind::BOX) {
        const Vec3 half = glm::max(glm::abs(shape.size) * s * 0.5f, Vec3(MIN_SHAPE_EXTENT));
        auto box = std::make_unique<btBoxShape>(ToBt(half));
        const float smallest = std::min({half.x, half.y, half.z});
        // Limits the margin for thin boxes: half sizes of 1, 0.5 and 0.05 give 0.025 in place of
        // 0.04. Bullet's box keeps its outer size when the margin changes.
        box->setMargin(std::min(DEFAULT_MARGIN, btScalar(smallest * MARGIN_FRACTION)));
        return box;
    }
    const int axis = std::clamp(shape.axis, 0, 2);
    // A capsule must stay round, so its radius follows the larger scale of the two axes across it.
    // With axis 1 these are the scales of z and x.
    const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
    const float radius = std::max(std::abs(shape.radius) * across, MIN_SHAPE_EXTENT);
    // The collider's height includes both caps, Bullet's does not. Radius 0.5 and height 2 leave a
    // cylinder of 1; a height of 0.6 is raised to 1, which leaves a cylinder of 0 and so a sphere.
    const float length = std::max(std::abs(shape.height) * s[axis], 2.0f * radius);
    const float cylinder = length - 2.0f * radius;
    if (axis == 0) return std::make_unique<btCapsuleShapeX>(radius, cylinder);
    if (axis == 2) return std::make_unique<btCapsuleShapeZ>(radius, cylinder);
    return std::make_unique<btCapsuleShape>(radius, cylinder);
}

// Frame of a shape whose collider sits at `placement`, shifted by the collider's center.
btTransform ShapeFrame(const Placement& placement, Vec3 center) {
    // The center is scaled and turned before it is added: with scale 2 and no rotation, a center
    // of (0, 1, 0) puts the shape 2 above the object. The scale itself is left out of the frame,
    // as the shape already has it.
    return ToBt(placement.position + placement.rotation * (placement.scale * center), placement.rotation);
}

// What the layer filter needs to know of an object in the world.
struct Role {
    const BodyState* body = nullptr;  // the body it belongs to
    bool trigger = false;
    bool dynamic = false;
};

Role RoleOf(const btCollisionObject* object) {
    Role role;
    // The user index tells which type the user pointer has, so the two must be set together. An
    // object with neither mark gets an empty role.
    if (object->getUserIndex() == int(ObjectKind::BODY)) {
        const auto* body = static_cast<const BodyState*>(object->getUserPointer());
        role.body = body;
        role.dynamic = body->mode == BodyState::Mode::DYNAMIC;
    } else if (object->getUserIndex() == int(ObjectKind::COLLIDER)) {
        const auto* collider = static_cast<const ColliderState*>(object->getUserPointer());
        // A trigger carried by a body names that body but is not marked dynamic, so it pairs by
        // the trigger rule and not as something that responds.
        role.body = collider->body;
        role.trigger = collider->trigger;
    }
    return role;
}

// Pairs objects whose layers touch, and only when something can come of it: a dynamic body
// that responds, or a trigger with at least one body involved.
class LayerFilter final : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        // Each side's mask must accept the other's group. An object filtered as {0, 0} fails here
        // and so pairs with nothing.
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        const Role a = RoleOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        const Role b = RoleOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        // Two objects without a body, such as a level's trigger and a wall, are not paired even
        // when they overlap.
        if (!a.body && !b.body) return false;
        // Keeps a body's triggers from reporting the body that carries them, or one another.
        if (a.body && a.body == b.body) return false;
        // Solids that are kinematic, parked or static cannot push each other, so a pair of them
        // would only cost time.
        if (!a.trigger && !b.trigger && !a.dynamic && !b.dynamic) return false;
        return true;
    }
};

// Pairs with a trigger on either side only ask whether they overlap: they get an overlap test of
// their own in place of Bullet's contact generation (GJK, EPA and a persistent manifold each).
class TriggerAwareDispatcher final : public btCollisionDispatcher {
public:
    // Only keeps the reference: the simulation is still being constructed when it is passed in, so
    // nothing may be called through it here.
    TriggerAwareDispatcher(btCollisionConfiguration* configuration, BulletSimulation& simulation)
        : btCollisionDispatcher(configuration), simulation(simulation) {
        setNearCallback(&NearCallback);
    }

private:
    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
        const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        // Triggers are the objects added without contact response. Two solids go through Bullet's
        // usual contact generation.
        if (a->hasContactResponse() && b->hasContactResponse()) {
            defaultNearCallback(pair, dispatcher, info);
            return;
        }
        // Bullet's default callback makes this check itself, so this branch has to repeat it. It
        // refuses pairs in which neither object is active, which is why Attach keeps triggers from
        // deactivating.
        if (dispatcher.needsCollision(a, b))
            static_cast<TriggerAwareDispatcher&>(dispatcher).simulation.RecordTriggerOverlaps(*a, *b);
    }

    BulletSimulation& simulation;
};

// Calls `visit(shape, worldFrame, childIndex)` for each convex part of an object's shape (child
// index -1 when the shape is not a compound).
template <class F>
void ForEachConvexPart(const btCollisionObject& object, F&& visit) {
    // Concave parts are skipped, and so is the empty shape of a body without solids, which is not
    // convex in Bullet's terms. Compounds are opened one level deep, as deep as Rebuild makes
    // them.
    const btCollisionShape* shape = object.getCollisionShape();
    const btTransform& frame = object.getWorldTransform();
    if (shape->isCompound()) {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        // Child i was added from the body's solids[i], which is how ColliderOf turns the index
        // back into a collider.
        for (int i = 0; i < compound->getNumChildShapes(); ++i) {
            const btCollisionShape* child = compound->getChildShape(i);
            if (child->isConvex())
                visit(*static_cast<const btConvexShape*>(child), frame * compound->getChildTransform(i), i);
        }
    } else if (shape->isConvex()) {
        visit(*static_cast<const btConvexShape*>(shape), frame, -1);
    }
}

// Whether two convex shapes, margins included, overlap: their cores meet or lie closer than the
// margins, which is where Bullet's contact generation reports a negative distance.
bool ConvexOverlap(const btConvexShape& a, const btTransform& frameA, const btConvexShape& b,
                   const btTransform& frameB) {
    btVector3 minA, maxA, minB, maxB;
    a.getAabb(frameA, minA, maxA);
    b.getAabb(frameB, minB, maxB);
    // A cheap test of the bounds that spares the solver for parts of a compound which are far
    // apart.
    if (!TestAabbAgainstAabb2(minA, maxA, minB, maxB)) return false;
    btGjkEpaSolver2::sResults results;
    btVector3 guess = frameB.getOrigin() - frameA.getOrigin();
    // The solver needs a direction to start from, and two frames with the same origin give none.
    // The axis chosen does not matter.
    if (guess.fuzzyZero()) guess = btVector3(1, 0, 0);
    // The distance is measured between the cores, without margins. With margins of 0.04 on both
    // sides, cores 0.05 apart overlap and cores 0.09 apart do not.
    if (btGjkEpaSolver2::Distance(&a, frameA, &b, frameB, guess, results))
        return results.distance < a.getMargin() + b.getMargin();
    // The call also returns false when the cores meet, and the status tells that from a solver
    // failure. A failure counts as no overlap.
    return results.status == btGjkEpaSolver2::sResults::Penetrating;
}

bool IsDestroyedObject(const btCollisionObject* object) {
    if (object->getUserIndex() == int(ObjectKind::BODY))
        return static_cast<const BodyState*>(object->getUserPointer())->owner->IsDestroyed();
    if (object->getUserIndex() == int(ObjectKind::COLLIDER))
        return static_cast<const ColliderState*>(object->getUserPointer())->owner->IsDestroyed();
    // An object without either mark has no owner to report, so queries pass over it.
    return true;
}

bool QueryAccepts(const btBroadphaseProxy* proxy, uint32_t layerMask, bool hitTriggers) {
    // A group holds one layer bit, or none for a body that detects nothing, so no mask finds such
    // a body. The cast matters for layer 31, whose bit is the sign bit of the stored int.
    if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & layerMask)) return false;
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!hitTriggers && !object->hasContactResponse()) return false;
    return !IsDestroyedObject(object);
}

// Removes in constant time by moving the last entry into the gap, so the list does not keep its
// order. Removing A from [A, B, C] gives [C, B], with C's slot set to 0. Do not call it on a list
// while looping over that list; queue the change instead, as AfterStep does.
template <class T>
void SwapRemove(std::vector<T*>& list, int& index, int T::*slot) {
    if (index < 0) return;
    T* last = list.back();
    list[static_cast<size_t>(index)] = last;
    last->*slot = index;
    list.pop_back();
    // Must come last: when the item is itself the last entry, `index` is the slot that was written
    // two lines above.
    index = -1;
}

// Appends `item` to an ordered list unless it is on it already; the item's slot remembers where.
template <class T, class Slot>
void Enlist(std::vector<T*>& list, T& item, Slot slot) {
    // The slot doubles as the mark of being listed, so marking an item many times before it is
    // handled leaves a single entry in the place of the first mark.
    if (item.*slot >= 0) return;
    item.*slot = static_cast<int>(list.size());
    list.push_back(&item);
}

// Takes `item` off an ordered list in constant time: a null stays in its place, so the others keep
// their order. A slot into a list that has since been swapped out to be handled is only cleared.
template <class T, class Slot>
void Delist(std::vector<T*>& list, T& item, Slot slot) {
    const int index = item.*slot;
    item.*slot = -1;
    if (index >= 0 && static_cast<size_t>(index) < list.size() && list[static_cast<size_t>(index)] == &item)
        list[static_cast<size_t>(index)] = nullptr;
}

}  // namespace

// Composes local transforms upwards until it meets `ancestor`, so the result is in that ancestor's
// space; a null ancestor gives the world placement. A child at (1, 0, 0) under a parent at (5, 0,
// 0) with scale 2 ends at (7, 0, 0). Scales multiply axis by axis, so skew from a rotated child
// under an uneven scale is not represented.
Placement PlacementOf(const SceneObject& object, const SceneObject* ancestor) {
    if (&object == ancestor) return {};
    const Transform& own = object.GetTransform();
    Placement p{own.GetLocalPosition(), own.GetLocalRotation(), own.GetLocalScale()};
    for (const SceneObject* node = object.GetParent(); node && node != ancestor; node = node->GetParent()) {
        const Transform& t = node->GetTransform();
        p.position = t.GetLocalPosition() + t.GetLocalRotation() * (t.GetLocalScale() * p.position);
        p.rotation = t.GetLocalRotation() * p.rotation;
        p.scale = t.GetLocalScale() * p.scale;
    }
    return p;
}

// ---- set-up ----------------------------------------------------------------------------------------

BulletSimulation::BulletSimulation(PhysicsWorld& physics)
    : physics(physics),
      configuration(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher(std::make_unique<TriggerAwareDispatcher>(configuration.get(), *this)),
      broadphase(std::make_unique<btDbvtBroadphase>()),
      solver(std::make_unique<btSequentialImpulseConstraintSolver>()),
      filter(std::make_unique<LayerFilter>()),
      world(std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                      configuration.get())) {
    // Bullet keeps this raw pointer, and pairs are filtered as they form, so the filter must be in
    // place before the first object is added and must stay alive as long as the world is used.
    world->getPairCache()->setOverlapFilterCallback(filter.get());
    // Parked and static objects keep their bounds until they are moved, which we report ourselves.
    world->setForceUpdateAllAabbs(false);
    world->setGravity(ToBt(physics.GetGravity()));
}

// Objects are taken out here, while the dispatcher and the broadphase still exist, as removing one
// needs both to drop its pairs.
BulletSimulation::~BulletSimulation() {
    // Components leave before their world's extensions go; anything left is only unhooked here.
    for (BodyState* body : std::vector<BodyState*>(bodies)) world->removeRigidBody(body->body.get());
    for (ColliderState* collider : std::vector<ColliderState*>(standalone))
        world->removeCollisionObject(collider->object.get());
}

// The result is not in the world yet; it enters through the body queue and Rebuild. The caller
// owns the state, and Bullet keeps its address as user pointer, so the state must stay where it
// was allocated.
std::unique_ptr<BodyState> BulletSimulation::CreateBody(Rigidbody& owner) {
    auto state = std::make_unique<BodyState>();
    state->owner = &owner;
    // Bullet reads a body's shape without checking for null, so this one is worn while the body
    // has no solids or is out of the world.
    state->empty = std::make_unique<btEmptyShape>();
    btRigidBody::btRigidBodyConstructionInfo info(owner.GetMass(), nullptr, state->empty.get());
    state->body = std::make_unique<btRigidBody>(info);
    state->body->setUserPointer(state.get());
    state->body->setUserIndex(int(ObjectKind::BODY));
    state->body->setDamping(0.0f, Rigidbody::DEFAULT_ANGULAR_DRAG);
    return state;
}

std::unique_ptr<ColliderState> BulletSimulation::CreateCollider(Collider& owner) {
    auto state = std::make_unique<ColliderState>();
    state->owner = &owner;
    // Serials follow the order of creation. They give results and compound children a repeatable
    // order, and let a trigger pair be compared without touching its colliders.
    state->serial = nextSerial++;
    state->offset.setIdentity();
    return state;
}

// Only notes the body. Flush decides whether it enters, leaves or is rebuilt, so several changes
// in a row cost one pass.
void BulletSimulation::QueueBody(BodyState& state) { Enlist(bodyQueue, state, &BodyState::queueSlot); }

void BulletSimulation::QueueCollider(ColliderState& state) {
    Enlist(colliderQueue, state, &ColliderState::queueSlot);
}

// Uses a slot of its own, so a body can wait for its active state to be checked and for a rebuild
// at the same time.
void BulletSimulation::MarkRebuild(BodyState& state) {
    Enlist(rebuildQueue, state, &BodyState::rebuildSlot);
}

// Takes the body off the lists and out of the world before its state goes away. Its colliders
// survive without a body and are queued to look for another one higher up, or to stand alone.
void BulletSimulation::ForgetBody(BodyState& state) {
    Delist(dirtyBodies, state, &PlacementWatch::dirtySlot);
    Delist(bodyQueue, state, &BodyState::queueSlot);
    Delist(rebuildQueue, state, &BodyState::rebuildSlot);
    RemoveBody(state);
    // FindBody accepts only enabled bodies, so the colliders queued below cannot attach to this
    // one again.
    state.enabled = false;
    // Colliders that outlive their body find their new place at the next flush.
    for (ColliderState* collider : state.solids) {
        // Cleared before the flush, where Detach would otherwise reach into a state that may be
        // gone by then.
        collider->body = nullptr;
        QueueCollider(*collider);
    }
    for (ColliderState* collider : state.triggers) {
        // Unlike a solid, a trigger has an object of its own in the world. It is taken out now, so
        // it does not linger at the last pose, and Attach makes a new one.
        if (collider->standaloneIndex >= 0) RemoveObject(*collider);
        collider->body = nullptr;
        QueueCollider(*collider);
    }
    state.solids.clear();
    state.triggers.clear();
}

// Cuts every tie to a collider that is about to go. Detach marks the body for a rebuild if the
// collider was one of its solids, and that rebuild is done here and not left for the next flush.
void BulletSimulation::ForgetCollider(ColliderState& state) {
    Delist(colliderQueue, state, &ColliderState::queueSlot);
    // Read first, because Detach clears the pointer.
    BodyState* body = state.body;
    Detach(state);
    // Comes after Detach, which removes the transform watcher that could mark the collider again.
    Delist(dirtyColliders, state, &PlacementWatch::dirtySlot);
    // The body's shape still points at this collider's: rebuild it now, before anything reads it.
    if (body && body->rebuildSlot >= 0) {
        // Taken off the queue, or the next flush would rebuild the same body a second time.
        Delist(rebuildQueue, *body, &BodyState::rebuildSlot);
        // A body that is disabled or being destroyed is not put back. RemoveBody gives it the
        // empty shape, which drops the pointer just as well.
        if (body->enabled && !body->owner->IsDestroyed())
            Rebuild(*body);
        else
            RemoveBody(*body);
    }
    // The pairs are dropped without an exit event, as CollectTriggers reports exits only for pairs
    // still on this list.
    std::erase_if(
        pairs, [&](const TriggerPair& pair) { return pair.serialA == state.serial || pair.serialB == state.serial; });
}

BulletSimulation::Filter BulletSimulation::FilterOf(const btCollisionObject& object, int layer) const {
    // Shapeless bodies and bodies told not to detect collisions (with their triggers) meet nothing.
    const BodyState* body = nullptr;
    if (object.getUserIndex() == int(ObjectKind::BODY)) {
        body = static_cast<const BodyState*>(object.getUserPointer());
        // A body without solids still moves and falls, but is left out of all pairs and queries.
        if (body->solids.empty()) return {0, 0};
    } else {
        body = static_cast<const ColliderState*>(object.getUserPointer())->body;
    }
    if (body && !body->owner->GetDetectCollisions()) return {0, 0};
    // One bit for the layer and the physics world's mask for what it meets: layer 3 gives group 8.
    // The shift needs a layer from 0 to 31.
    return {static_cast<int>(1u << layer), static_cast<int>(physics.GetLayerCollisionMask(layer))};
}

// ---- watching transforms ------------------------------------------------------------------------

void BodyState::OnTransformChanged(Transform&) {
    // The simulation's own write-back must not count as a move, or each simulated body would be
    // teleported to its own pose at the next push.
    if (simulation->writing != this) simulation->MarkMoved(*this);
}

void ColliderState::OnTransformChanged(Transform&) {
    // A collider carried by the body being written moves along with it and is already in step. One
    // under another body, or under none, is still marked.
    if (!body || simulation->writing != body) simulation->MarkMoved(*this);
}

void BulletSimulation::Watch(PlacementWatch& watch, SceneObject& object) {
    // A collider is detached and attached again often, and a watch follows one transform at a
    // time. Without this check and the Unwatch below, the same watcher could be added twice.
    if (watch.watched == &object.GetTransform()) return;
    Unwatch(watch);
    watch.simulation = this;
    watch.watched = &object.GetTransform();
    watch.watched->AddWatcher(watch);
}

void BulletSimulation::Unwatch(PlacementWatch& watch) {
    if (!watch.watched) return;
    watch.watched->RemoveWatcher(watch);
    watch.watched = nullptr;
}

void BulletSimulation::MarkMoved(BodyState& state) {
    // A body out of the world has no index and needs no mark, as Rebuild reads its transform when
    // it enters.
    if (state.bodyIndex >= 0) Enlist(dirtyBodies, state, &PlacementWatch::dirtySlot);
}

void BulletSimulation::MarkMoved(ColliderState& collider) {
    if (collider.body) MarkMoved(*collider.body);  // it moved within its body, or the body's layer source did
    // A trigger carried by a body lands on both lists: the body's push corrects its offset, and
    // its own push looks at its layer. A solid inside a body has no index here, so only the body
    // is marked.
    if (collider.standaloneIndex >= 0) Enlist(dirtyColliders, collider, &PlacementWatch::dirtySlot);
}

// ---- structure -------------------------------------------------------------------------------------

void BulletSimulation::Flush() {
    // Queries call this too, so the usual case of nothing queued has to be cheap.
    if (bodyQueue.empty() && colliderQueue.empty() && rebuildQueue.empty()) return;

    // Bodies first: whether a body is active decides where the colliders below it belong. The
    // queues are swapped with kept lists, as handling an entry may queue more.
    std::vector<BodyState*>& queuedBodies = flushBodies;
    queuedBodies.swap(bodyQueue);
    for (BodyState* body : queuedBodies) {
        if (!body) continue;  // forgotten while queued
        // Cleared before the entry is handled, so that the body can be queued again while this
        // pass runs.
        body->queueSlot = -1;
        Rigidbody& owner = *body->owner;
        const bool active = owner.IsActiveAndEnabled();
        if (active != body->enabled) {
            body->enabled = active;
            if (active) {
                // Colliders below the body may belong to a body further up or stand alone; each is
                // queued to look again and find this one. Those without a state are not known to
                // the simulation yet and are passed over.
                for (Collider* collider : owner.GetSceneObject().GetComponentsInChildren<Collider>())
                    if (collider->state) QueueCollider(*collider->state);
            } else {
                RemoveBody(*body);
                // A body comes back in place but at rest.
                owner.velocity = owner.angularVelocity = Vec3(0.0f);
                owner.pendingForce = owner.pendingAcceleration = owner.pendingImpulse = owner.pendingVelocityChange =
                    Vec3(0.0f);
                owner.hasMovePosition = owner.hasMoveRotation = false;
                // With this body disabled, its colliders move on to the next enabled body above,
                // or stand alone.
                for (ColliderState* collider : body->solids) QueueCollider(*collider);
                for (ColliderState* collider : body->triggers) QueueCollider(*collider);
            }
        }
        // Also reached when the active state has not changed, so queueing a body is enough to have
        // its mode, mass and settings applied anew.
        if (body->enabled) MarkRebuild(*body);
    }
    queuedBodies.clear();

    std::vector<ColliderState*>& queuedColliders = flushColliders;
    queuedColliders.swap(colliderQueue);
    for (ColliderState* collider : queuedColliders) {
        if (!collider) continue;
        collider->queueSlot = -1;
        // A queued collider is taken out and placed from scratch, so shape, scale, trigger flag,
        // layer and owning body are all brought up to date in one way. An inactive one simply
        // stays out.
        Detach(*collider);
        if (collider->owner->IsActiveAndEnabled()) Attach(*collider);
    }
    queuedColliders.clear();

    // Last, because both passes above mark bodies. A body that gained ten colliders is still
    // rebuilt once.
    std::vector<BodyState*>& rebuilds = flushRebuilds;
    rebuilds.swap(rebuildQueue);
    std::erase(rebuilds, nullptr);  // before spreading, which depends on the count
    SpreadOut(rebuilds, flushSpread);
    for (BodyState* body : rebuilds) {
        body->rebuildSlot = -1;
        // A body that was disabled after it was marked has already left the world and must not be
        // put back.
        if (body->enabled) Rebuild(*body);
    }
    rebuilds.clear();
    // Replaced shapes are freed only now, since a body or its compound could point at them until
    // the rebuilds were done.
    retiredShapes.clear();
}

// Looks at the object itself and then upwards, and takes the nearest enabled body. Disabled ones
// are passed over, so a collider below one can belong to a body further up.
BodyState* BulletSimulation::FindBody(const SceneObject& object) const {
    for (const SceneObject* node = &object; node; node = node->GetParent())
        if (Rigidbody* body = node->GetComponent<Rigidbody>(); body && body->state && body->state->enabled)
            return body->state.get();
    return nullptr;
}

// Gives the collider's frame relative to the body, in world units. Bullet's body pose has no
// scale, so the body's world scale is applied to the position here: a child at (1, 0, 0) of a body
// with scale 2 gets an offset of (2, 0, 0).
btTransform BulletSimulation::OffsetInBody(const ColliderState& collider, const BodyState& body) const {
    const SceneObject& bodyObject = body.owner->GetSceneObject();
    const Placement relative = PlacementOf(collider.owner->GetSceneObject(), &bodyObject);
    const Vec3 bodyScale = PlacementOf(bodyObject).scale;
    const Vec3 center = collider.owner->GetShape().center;
    const Vec3 local = relative.position + relative.rotation * (relative.scale * center);
    return ToBt(bodyScale * local, relative.rotation);
}

// Undoes Attach, and does nothing for a collider that is not attached. The shape is kept, because
// the body still points at it until its rebuild.
void BulletSimulation::Detach(ColliderState& collider) {
    Unwatch(collider);
    if (BodyState* body = collider.body) {
        // Only solids are part of the body's shape, so losing a trigger needs no rebuild.
        if (std::erase(body->solids, &collider) > 0) MarkRebuild(*body);
        std::erase(body->triggers, &collider);
        collider.body = nullptr;
    }
    if (collider.standaloneIndex >= 0) RemoveObject(collider);
}

// Places a detached, active collider. A solid with a body above it becomes part of that body's
// shape; triggers, and solids without a body, get a collision object of their own.
void BulletSimulation::Attach(ColliderState& collider) {
    Collider& owner = *collider.owner;
    SceneObject& object = owner.GetSceneObject();
    const Placement placement = PlacementOf(object);
    // The old shape may still be in use by a body waiting for its rebuild, so it is set aside and
    // freed at the end of the flush.
    if (collider.shape) retiredShapes.push_back(std::move(collider.shape));
    collider.shape = MakeShape(owner.GetShape(), placement.scale);
    collider.trigger = owner.IsTrigger();
    collider.layer = object.GetLayer();

    BodyState* body = FindBody(object);
    if (body && !collider.trigger) {
        collider.body = body;
        // With a body, `synced` is the placement relative to that body; without one it is the
        // world placement. PushBody and PushCollider compare with the matching kind.
        collider.synced = PlacementOf(object, &body->owner->GetSceneObject());
        collider.offset = OffsetInBody(collider, *body);
        body->solids.push_back(&collider);
        MarkRebuild(*body);
        Watch(collider, object);
        return;
    }
    collider.object = std::make_unique<btCollisionObject>();
    btCollisionObject& own = *collider.object;
    own.setCollisionShape(collider.shape.get());
    own.setUserPointer(&collider);
    own.setUserIndex(int(ObjectKind::COLLIDER));
    int flags = collider.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
    if (body) {
        collider.body = body;
        collider.synced = PlacementOf(object, &body->owner->GetSceneObject());
        collider.offset = OffsetInBody(collider, *body);
        body->triggers.push_back(&collider);
        // The simulation moves a carried trigger itself through UpdateFollowers, so it is
        // kinematic, while one without a body is static.
        own.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        // A body that is not in the world yet has an outdated Bullet pose, so its transform is
        // used. Its rebuild later in the flush places the trigger again.
        const btTransform bodyPose = body->mode == BodyState::Mode::OUTSIDE
                                         ? ShapeFrame(PlacementOf(body->owner->GetSceneObject()), Vec3(0.0f))
                                         : body->body->getWorldTransform();
        own.setWorldTransform(bodyPose * collider.offset);
    } else {
        collider.synced = placement;
        collider.offset = ToBt(placement.scale * owner.GetShape().center, QUAT_IDENTITY);
        own.setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
        own.setWorldTransform(ShapeFrame(placement, owner.GetShape().center));
    }
    // Triggers test every step, even against sleeping and parked bodies; static solids never move.
    own.forceActivationState(collider.trigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    // Comes after the fields and flags are set: the broadphase takes the bounds from the shape and
    // pose, and the filters read the body and trigger fields while the object is added.
    AddObject(collider);
    Watch(collider, object);
}

void BulletSimulation::AddObject(ColliderState& collider) {
    const Filter filter = FilterOf(*collider.object, collider.layer);
    world->addCollisionObject(collider.object.get(), filter.group, filter.mask);
    collider.standaloneIndex = static_cast<int>(standalone.size());
    standalone.push_back(&collider);
}

// The object is destroyed only after the world has let go of it. The last standalone collider
// takes over the freed index.
void BulletSimulation::RemoveObject(ColliderState& collider) {
    world->removeCollisionObject(collider.object.get());
    SwapRemove(standalone, collider.standaloneIndex, &ColliderState::standaloneIndex);
    collider.object.reset();
}

// Takes the body out of the world but keeps its Bullet object for a later return. Calling it for a
// body that is already outside does nothing.
void BulletSimulation::RemoveBody(BodyState& state) {
    if (state.mode == BodyState::Mode::OUTSIDE) return;
    // Remembers whether the body slept, so that Rebuild can put it back asleep and a change of
    // settings does not wake a resting pile.
    if (state.mode == BodyState::Mode::DYNAMIC)
        state.owner->sleepRequested = state.body->getActivationState() == ISLAND_SLEEPING;
    world->removeRigidBody(state.body.get());
    Unwatch(state);
    state.body->setCollisionShape(state.empty.get());  // its colliders may go before it comes back
    SwapRemove(bodies, state.bodyIndex, &BodyState::bodyIndex);
    // A parked body is not on this list; its index is -1 and the call does nothing.
    SwapRemove(moving, state.movingIndex, &BodyState::movingIndex);
    state.mode = BodyState::Mode::OUTSIDE;
}

// Takes the body out, gives it a new shape, mode, mass and filter, and adds it again. Pose,
// velocity and sleep are carried over, so a body that was already in the world goes on as before.
void BulletSimulation::Rebuild(BodyState& state) {
    Rigidbody& owner = *state.owner;
    SceneObject& object = owner.GetSceneObject();
    btRigidBody& body = *state.body;

    // Keep the simulated pose unless the transform was set directly since the last sync.
    const Placement placement = PlacementOf(object);
    // An interpolated body's transform trails its simulated pose. Reading it back on each rebuild
    // would pull the body backwards, so the transform wins only when it differs from what was last
    // written.
    const bool keepPose = state.mode != BodyState::Mode::OUTSIDE && placement == state.synced;
    const btTransform pose = keepPose ? body.getWorldTransform() : ShapeFrame(placement, Vec3(0.0f));
    // Saved before the velocities are zeroed below. A body coming from outside uses what its owner
    // holds.
    if (state.mode == BodyState::Mode::DYNAMIC) {
        owner.velocity = ToVec(body.getLinearVelocity());
        owner.angularVelocity = ToVec(body.getAngularVelocity());
    }
    RemoveBody(state);
    state.synced = placement;

    // Sorting by creation makes the child order, and with it the layer source below, independent
    // of the order in which colliders were attached.
    std::sort(state.solids.begin(), state.solids.end(),
              [](const ColliderState* a, const ColliderState* b) { return a->serial < b->serial; });
    // The body already wears the empty shape, so it no longer points at the old compound.
    state.compound.reset();
    btCollisionShape* shape = state.empty.get();
    // A collider on a child object always goes in a compound, so that moving the child (a bobbing
    // model) only updates a child transform.
    if (state.solids.size() == 1 && IsIdentity(state.solids[0]->offset) &&
        &state.solids[0]->owner->GetSceneObject() == &object) {
        shape = state.solids[0]->shape.get();
        state.solids[0]->compoundIndex = -1;
    } else if (!state.solids.empty()) {
        const bool tree = state.solids.size() > MAX_PLAIN_COMPOUND_CHILDREN;
        state.compound = std::make_unique<btCompoundShape>(tree, static_cast<int>(state.solids.size()));
        for (size_t i = 0; i < state.solids.size(); ++i) {
            state.compound->addChildShape(state.solids[i]->offset, state.solids[i]->shape.get());
            // Solids and compound children share their indices until the next rebuild. ColliderOf
            // and PushBody depend on this, so a change to the solids must mark the body for a
            // rebuild.
            state.solids[i]->compoundIndex = static_cast<int>(i);
        }
        shape = state.compound.get();
    }
    body.setCollisionShape(shape);
    // A body has one layer in Bullet, taken from the object of its oldest solid. If the solids sit
    // on a child, the child's layer counts and not the body's own.
    state.layerSource = state.solids.empty() ? &object : &state.solids[0]->owner->GetSceneObject();
    state.layer = state.layerSource->GetLayer();

    using Mode = BodyState::Mode;
    // Kinematic wins over the rest. A body frozen on all axes parks only once it sleeps; while
    // awake it stays dynamic, until AfterStep finds it asleep and queues it.
    const Mode mode = owner.kinematic ? Mode::KINEMATIC
                      : HasAll(owner.constraints, RigidbodyConstraints::FREEZE_ALL) && owner.sleepRequested
                          ? Mode::PARKED
                          : Mode::DYNAMIC;
    // Clears what the previous mode left behind, so a body that was parked does not stay static
    // when it becomes dynamic.
    int flags =
        body.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (mode == Mode::PARKED) flags |= btCollisionObject::CF_STATIC_OBJECT;
    if (mode == Mode::KINEMATIC) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setCollisionFlags(flags);
    state.mode = mode;  // the layer filter reads it while the body is added
    ApplyMass(state);

    // Both poses are set alike. Bullet derives a kinematic body's velocity from the difference
    // between them and would take a jump for a fast sweep.
    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.setInterpolationLinearVelocity(btVector3(0, 0, 0));
    body.setInterpolationAngularVelocity(btVector3(0, 0, 0));
    body.clearForces();
    const Filter filter = FilterOf(body, state.layer);
    world->addRigidBody(&body, filter.group, filter.mask);

    if (mode == Mode::DYNAMIC) {
        // Adding the body may have given it the world's gravity, so the settings that can switch
        // gravity off come after it.
        ApplyDynamicSettings(state);
        // A body put back asleep keeps the zero velocity from above, as it was at rest.
        if (owner.sleepRequested) {
            body.forceActivationState(ISLAND_SLEEPING);
        } else {
            body.forceActivationState(ACTIVE_TAG);
            body.setDeactivationTime(0);
            body.setLinearVelocity(Masked(owner, owner.velocity, false));
            body.setAngularVelocity(Masked(owner, owner.angularVelocity, true));
        }
    } else if (mode == Mode::KINEMATIC) {
        // A sleeping kinematic body would be skipped when Bullet derives velocities from poses, so
        // it is kept active.
        body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        owner.velocity = owner.angularVelocity = Vec3(0.0f);
    }
    state.bodyIndex = static_cast<int>(bodies.size());
    bodies.push_back(&state);
    Watch(state, object);
    // Parked bodies stay off this list, so the loops over it before and after each step cost them
    // nothing.
    if (mode != Mode::PARKED) {
        state.movingIndex = static_cast<int>(moving.size());
        moving.push_back(&state);
    }
    // Both ends of the interpolation start at the new pose, or the next frame would blend from
    // where the body was before.
    state.previous = state.current = pose;
    state.awakeLastStep = mode != Mode::PARKED;
    UpdateFollowers(state, pose);
}

void BulletSimulation::ApplyMass(BodyState& state) {
    btRigidBody& body = *state.body;
    if (state.mode != BodyState::Mode::DYNAMIC) {
        // Bullet treats a mass of zero as immovable, which is how kinematic and parked bodies
        // withstand any push.
        body.setMassProps(0, btVector3(0, 0, 0));
    } else {
        const btScalar mass = state.owner->GetMass();
        btVector3 inertia(mass, mass, mass);  // a unit sphere's order of magnitude for shapeless bodies
        if (!state.solids.empty()) body.getCollisionShape()->calculateLocalInertia(mass, inertia);
        body.setMassProps(mass, inertia);
    }
    body.updateInertiaTensor();
}

// Zeroes the components of frozen axes: with y frozen, (3, 4, 5) becomes (3, 0, 5). Passing (1, 1,
// 1) gives the factors Bullet multiplies forces and impulses by.
btVector3 BulletSimulation::Masked(const Rigidbody& owner, Vec3 velocity, bool angular) {
    using C = RigidbodyConstraints;
    const C c = owner.GetConstraints();
    const C x = angular ? C::FREEZE_ROTATION_X : C::FREEZE_POSITION_X;
    const C y = angular ? C::FREEZE_ROTATION_Y : C::FREEZE_POSITION_Y;
    const C z = angular ? C::FREEZE_ROTATION_Z : C::FREEZE_POSITION_Z;
    return btVector3(HasAll(c, x) ? 0.0f : velocity.x, HasAll(c, y) ? 0.0f : velocity.y,
                     HasAll(c, z) ? 0.0f : velocity.z);
}

// Applies constraints, gravity and continuous collision to a dynamic body. It can be called again
// at any time while the body is in the world, but needs the current shape to be set.
void BulletSimulation::ApplyDynamicSettings(BodyState& state) {
    Rigidbody& owner = *state.owner;
    btRigidBody& body = *state.body;
    body.setLinearFactor(Masked(owner, Vec3(1.0f), false));
    body.setAngularFactor(Masked(owner, Vec3(1.0f), true));
    // A frozen axis also stops what it was already doing.
    body.setLinearVelocity(body.getLinearVelocity() * body.getLinearFactor());
    body.setAngularVelocity(body.getAngularVelocity() * body.getAngularFactor());
    if (owner.UsesGravity()) {
        // The flag decides whether later changes of the world's gravity reach the body. It does
        // not set the current value, so that is done as well.
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(ToBt(physics.GetGravity()));
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    if (owner.GetCollisionDetectionMode() == CollisionDetectionMode::DISCRETE || state.solids.empty()) {
        // A threshold of zero turns the sweep off. Bodies without solids have nothing to sweep.
        body.setCcdMotionThreshold(0);
        body.setCcdSweptSphereRadius(0);
    } else {
        // Sweep a sphere inside the shape once the body moves more than its smallest half size a step.
        btVector3 min, max;
        body.getCollisionShape()->getAabb(btTransform::getIdentity(), min, max);
        const btVector3 half = (max - min) * 0.5f;
        const btScalar smallest = std::min({half.x(), half.y(), half.z()});
        // For half sizes of 0.5, 0.1 and 0.5 the sweep starts at 0.1 of motion per step and uses a
        // sphere of radius 0.08.
        body.setCcdMotionThreshold(smallest);
        body.setCcdSweptSphereRadius(smallest * 0.8f);
    }
}

void BulletSimulation::OnGravityChanged() {
    // Kept in the world too, so that bodies added later start with it. Parked bodies get it when
    // they are rebuilt as dynamic.
    world->setGravity(ToBt(physics.GetGravity()));
    // Bullet only tells awake bodies; sleeping ones must fall the new way when they wake.
    for (BodyState* state : moving)
        if (state->mode == BodyState::Mode::DYNAMIC) ApplyDynamicSettings(*state);
}

// ---- transforms ------------------------------------------------------------------------------------

void BulletSimulation::Refilter(btCollisionObject& object, int layer) {
    btBroadphaseProxy* proxy = object.getBroadphaseHandle();
    // Without a proxy the object is not in the world, and it gets its filter when it is added.
    if (!proxy) return;
    const Filter filter = FilterOf(object, layer);
    // Bullet takes the filter only when an object is added, so it is written into the proxy here,
    // which saves taking the object out and back in.
    proxy->m_collisionFilterGroup = filter.group;
    proxy->m_collisionFilterMask = filter.mask;
    world->refreshBroadphaseProxy(&object);  // drops the old pairs; the new filter finds the new ones
}

void BulletSimulation::OnDetectCollisionsChanged(BodyState& state) {
    if (state.mode == BodyState::Mode::OUTSIDE) return;  // the filter is read when it is added
    Refilter(*state.body, state.layer);
    // Triggers read the same setting through their body, so their filters change along with it.
    for (ColliderState* trigger : state.triggers)
        if (trigger->object) Refilter(*trigger->object, trigger->layer);
    // A sleeping body would stay hanging in the air when what it rested on no longer stops it.
    if (state.mode == BodyState::Mode::DYNAMIC) state.body->activate(true);
}

// Triggers are separate objects, so Bullet does not move them with the body. This must follow each
// change of the body's pose, and refreshes the bounds at once so that queries find the triggers in
// their new place.
void BulletSimulation::UpdateFollowers(BodyState& state, const btTransform& pose) {
    for (ColliderState* trigger : state.triggers) {
        if (!trigger->object) continue;
        const btTransform frame = pose * trigger->offset;
        trigger->object->setWorldTransform(frame);
        trigger->object->setInterpolationWorldTransform(frame);
        world->updateSingleAabb(trigger->object.get());
    }
}

// Moves the body without a sweep: the interpolation pose and both stored poses jump along, so
// neither Bullet nor WriteInterpolated sees motion in between. A dynamic body keeps its velocity
// and wakes, as its surroundings have changed.
void BulletSimulation::TeleportBody(BodyState& state, const btTransform& pose) {
    btRigidBody& body = *state.body;
    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);
    if (state.mode == BodyState::Mode::DYNAMIC) body.activate(true);
    world->updateSingleAabb(&body);
    state.previous = state.current = pose;
    UpdateFollowers(state, pose);
}

void BulletSimulation::Rescale(BodyState& state) {
    // Every collider of the body gets new sizes, then the body a new shape, at the flush.
    for (ColliderState* collider : state.solids) QueueCollider(*collider);
    for (ColliderState* collider : state.triggers) QueueCollider(*collider);
    // Marked here as well, because a body without colliders would otherwise not be rebuilt and
    // `synced` would keep the old scale.
    MarkRebuild(state);
}

// Brings one body to its transform at once, without the layer and child checks of PushBody. A body
// outside the world reads its transform when it enters.
void BulletSimulation::TeleportFromTransform(BodyState& state) {
    if (state.mode == BodyState::Mode::OUTSIDE) return;
    const Placement placement = PlacementOf(state.owner->GetSceneObject());
    // Scale is part of the shapes, so a change of it goes through the queues. `synced` is left
    // alone; the rebuild sets it.
    if (placement.scale != state.synced.scale) {
        Rescale(state);
        return;
    }
    state.synced = placement;
    TeleportBody(state, ShapeFrame(placement, Vec3(0.0f)));
}

void BulletSimulation::WriteTransform(BodyState& state, const btTransform& pose) {
    SceneObject& object = state.owner->GetSceneObject();
    Transform& transform = object.GetTransform();
    writing = &state;  // the body and the colliders it carries are in sync with this write
    transform.SetPosition(ToVec(pose.getOrigin()));
    transform.SetRotation(ToQuat(pose.getRotation()));
    writing = nullptr;
    // Read back from the transform and not copied from the pose: going through the parents'
    // transforms can round the values, and the exact comparison in PushBody would take that for a
    // move.
    state.synced = PlacementOf(object);
}

// Carries transform and layer changes made since the last push into Bullet. With filtersDirty set
// it visits all bodies and standalone colliders, since a change of the layer rules touches each
// filter.
void BulletSimulation::PushTransforms() {
    const bool refilterAll = filtersDirty;
    filtersDirty = false;
    // The marked entries are moved to other lists first, so that marks made while pushing wait for
    // the next push.
    pushBodies.swap(dirtyBodies);
    pushColliders.swap(dirtyColliders);
    dirtyBodies.clear();
    dirtyColliders.clear();
    std::erase(pushBodies, nullptr);  // forgotten since they were marked
    std::erase(pushColliders, nullptr);
    if (refilterAll) {
        // The marked items are about to be replaced by the full lists. One that has left the world
        // is not on those, and would keep its slot and never be marked again.
        for (BodyState* state : pushBodies) state->dirtySlot = -1;
        for (ColliderState* collider : pushColliders) collider->dirtySlot = -1;
        pushBodies.assign(bodies.begin(), bodies.end());
        pushColliders.assign(standalone.begin(), standalone.end());
    }
    for (BodyState* state : pushBodies) state->dirtySlot = -1;
    for (ColliderState* collider : pushColliders) collider->dirtySlot = -1;
    // In the order of the world's lists, as a walk over all of them would meet them.
    std::erase_if(pushBodies, [](const BodyState* state) { return state->bodyIndex < 0; });
    std::erase_if(pushColliders, [](const ColliderState* collider) { return collider->standaloneIndex < 0; });
    // Marks arrive in whatever order transforms were touched. Sorting by index makes the pushes,
    // and so Bullet's pair order, repeatable.
    std::sort(pushBodies.begin(), pushBodies.end(),
              [](const BodyState* a, const BodyState* b) { return a->bodyIndex < b->bodyIndex; });
    std::sort(pushColliders.begin(), pushColliders.end(),
              [](const ColliderState* a, const ColliderState* b) { return a->standaloneIndex < b->standaloneIndex; });
    for (BodyState* state : pushBodies) PushBody(*state, refilterAll);
    for (ColliderState* collider : pushColliders) PushCollider(*collider, refilterAll);
    // Changes of scale only queued their work, so it is settled before the caller steps the world.
    Flush();
}

// Compares a body in the world with its scene objects and passes on what differs: the layer, then
// the pose, then the offsets of colliders on child objects.
void BulletSimulation::PushBody(BodyState& state, bool refilter) {
    Rigidbody& owner = *state.owner;
    SceneObject& object = owner.GetSceneObject();
    const int layer = state.layerSource->GetLayer();
    if (layer != state.layer || refilter) {
        state.layer = layer;
        Refilter(*state.body, layer);
        // A sleeping body has to find out what it collides with now.
        if (state.mode == BodyState::Mode::DYNAMIC) state.body->activate(true);
    }
    const Placement placement = PlacementOf(object);
    if (!(placement == state.synced)) {
        if (placement.scale != state.synced.scale) {
            Rescale(state);
            // All colliders of the body are queued by now and will be placed anew, so checking
            // their offsets here would be wasted.
            return;
        }
        state.synced = placement;
        // A kinematic body with a queued move is not teleported. ApplyPending sets its target, and
        // Bullet needs the old pose to derive the velocity with which it pushes others.
        const bool moveQueued = owner.hasMovePosition || owner.hasMoveRotation;
        if (!(state.mode == BodyState::Mode::KINEMATIC && moveQueued))
            TeleportBody(state, ShapeFrame(placement, Vec3(0.0f)));
    }
    // Colliders on child objects that moved within the body.
    for (ColliderState* collider : state.solids) {
        const SceneObject& colliderObject = collider->owner->GetSceneObject();
        // A collider on the body's own object cannot move relative to it.
        if (&colliderObject == &object) continue;
        const Placement relative = PlacementOf(colliderObject, &object);
        if (relative == collider->synced) continue;
        // A new scale needs a new shape, and without a compound there is no child transform to
        // move. Both go through the queue.
        if (relative.scale != collider->synced.scale || !state.compound) {
            QueueCollider(*collider);
            continue;
        }
        collider->synced = relative;
        collider->offset = OffsetInBody(*collider, state);
        // Moves the child in place, which spares a rebuild and leaves mass, inertia and velocity
        // as they were. The body's bounds have to be refreshed afterwards.
        state.compound->updateChildTransform(collider->compoundIndex, collider->offset);
        world->updateSingleAabb(state.body.get());
    }
    bool followersMoved = false;
    for (ColliderState* collider : state.triggers) {
        const SceneObject& colliderObject = collider->owner->GetSceneObject();
        if (&colliderObject == &object) continue;
        const Placement relative = PlacementOf(colliderObject, &object);
        if (relative == collider->synced) continue;
        if (relative.scale != collider->synced.scale) {
            QueueCollider(*collider);
            continue;
        }
        // A trigger is not part of the body's shape, so only its offset changes. The followers are
        // then updated once, after the loop.
        collider->synced = relative;
        collider->offset = OffsetInBody(*collider, state);
        followersMoved = true;
    }
    if (followersMoved) UpdateFollowers(state, state.body->getWorldTransform());
}

void BulletSimulation::PushCollider(ColliderState& collider, bool refilter) {
    SceneObject& object = collider.owner->GetSceneObject();
    const int layer = object.GetLayer();
    if (layer != collider.layer || refilter) {
        collider.layer = layer;
        // The layer is looked at before the return below, because a trigger carried by a body
        // still has a layer of its own.
        Refilter(*collider.object, layer);
    }
    if (collider.body) return;  // follows its body
    const Placement placement = PlacementOf(object);
    if (placement == collider.synced) return;
    // The shape has the old scale built in, so the flush replaces it. `synced` stays as it is
    // until Attach sets it.
    if (placement.scale != collider.synced.scale) {
        QueueCollider(collider);
        return;
    }
    collider.synced = placement;
    collider.object->setWorldTransform(ShapeFrame(placement, collider.owner->GetShape().center));
    world->updateSingleAabb(collider.object.get());
}

// ---- stepping --------------------------------------------------------------------------------------

void BulletSimulation::Step(float seconds) {
    // Queued bodies and colliders enter the world first, so that the push compares objects that
    // are up to date.
    Flush();
    PushTransforms();
    ApplyPending();
    // The dispatcher fills this list during the step, so it is emptied just before.
    triggerOverlaps.clear();
    // With a substep limit of 0 Bullet takes one step of exactly `seconds` and carries no
    // remainder over.
    world->stepSimulation(seconds, 0, seconds);
    AfterStep();
    // Comes last, as the callbacks may destroy or move anything: no loop over the body lists is
    // running, and poses of this step have been written.
    CollectTriggers();
}

void BulletSimulation::ApplyPending() {
    for (BodyState* state : moving) {
        Rigidbody& owner = *state->owner;
        btRigidBody& body = *state->body;
        if (owner.hasMovePosition || owner.hasMoveRotation) {
            // Starts from the current pose, so a queued position alone keeps the rotation, and the
            // other way round.
            btTransform target = body.getWorldTransform();
            if (owner.hasMovePosition) target.setOrigin(ToBt(owner.movePosition));
            if (owner.hasMoveRotation) target.setRotation(ToBt(owner.moveRotation));
            owner.hasMovePosition = owner.hasMoveRotation = false;
            if (state->mode == BodyState::Mode::KINEMATIC) {
                // Bullet derives the sweep's velocity from the last pose to this one.
                body.setWorldTransform(target);
                UpdateFollowers(*state, target);
            } else {
                // A dynamic body is not swept: it jumps to the target and keeps its velocity.
                TeleportBody(*state, target);
            }
        }
        // Forces on a kinematic body are dropped, or they would pile up and strike at once when it
        // becomes dynamic.
        if (state->mode != BodyState::Mode::DYNAMIC) {
            owner.pendingForce = owner.pendingAcceleration = owner.pendingImpulse = owner.pendingVelocityChange =
                Vec3(0.0f);
            continue;
        }
        // With mass 2, a force of 10 and an acceleration of 3 add up to 16. An impulse of 4 and a
        // velocity change of 1 give 4 / 2 + 1 = 3.
        const Vec3 force = owner.pendingForce + owner.pendingAcceleration * owner.GetMass();
        const Vec3 velocityChange = owner.pendingImpulse / owner.GetMass() + owner.pendingVelocityChange;
        if (force != Vec3(0.0f)) {
            body.applyCentralForce(ToBt(force));
            body.activate(true);
        }
        if (velocityChange != Vec3(0.0f)) {
            // Setting the velocity bypasses the frozen axes, so the factor is applied by hand.
            // applyCentralForce does it on its own.
            body.setLinearVelocity(body.getLinearVelocity() + ToBt(velocityChange) * body.getLinearFactor());
            body.activate(true);
        }
        owner.pendingForce = owner.pendingAcceleration = owner.pendingImpulse = owner.pendingVelocityChange =
            Vec3(0.0f);
    }
}

// Takes the new poses over from Bullet. Triggers of dynamic bodies follow here; those of kinematic
// bodies were moved in ApplyPending.
void BulletSimulation::AfterStep() {
    for (BodyState* state : moving) {
        Rigidbody& owner = *state->owner;
        btRigidBody& body = *state->body;
        const bool active = body.isActive();
        // The first step asleep still goes through below, so that the final pose is written. From
        // the second on the body is skipped.
        if (state->mode == BodyState::Mode::DYNAMIC && !active && !state->awakeLastStep) {
            state->previous = state->current;  // at rest: nothing to interpolate
            continue;
        }
        state->awakeLastStep = active;
        state->previous = state->current;
        state->current = body.getWorldTransform();
        if (state->mode == BodyState::Mode::DYNAMIC) UpdateFollowers(*state, state->current);
        // Interpolated bodies are left to WriteInterpolated, which writes a blend of the last two
        // poses.
        if (owner.GetInterpolation() == RigidbodyInterpolation::NONE) WriteTransform(*state, state->current);
        // A body frozen on every axis that fell asleep costs nothing more once parked.
        if (state->mode == BodyState::Mode::DYNAMIC && !active &&
            HasAll(owner.GetConstraints(), RigidbodyConstraints::FREEZE_ALL)) {
            owner.sleepRequested = true;
            // Queued and not rebuilt here, as a rebuild changes the list this loop walks. At the
            // next flush the frozen, sleeping body becomes PARKED.
            QueueBody(*state);
        }
    }
}

void BulletSimulation::WriteInterpolated(float alpha) {
    for (BodyState* state : moving) {
        if (state->owner->GetInterpolation() != RigidbodyInterpolation::INTERPOLATE) continue;
        // An alpha of 0 gives the previous pose and 1 the current one: from 2 to 4, an alpha of
        // 0.25 gives 2.5. What is shown therefore trails the simulation by up to one step.
        const btVector3 position = state->previous.getOrigin().lerp(state->current.getOrigin(), alpha);
        const btQuaternion rotation = state->previous.getRotation().slerp(state->current.getRotation(), alpha);
        const Vec3 p = ToVec(position);
        const Quat r = glm::normalize(ToQuat(rotation));
        // Spares resting bodies a write, and with it the notice to the watchers of their
        // transform.
        if (p == state->synced.position && r == state->synced.rotation) continue;
        WriteTransform(*state, btTransform(rotation, position));
    }
}

// ---- triggers --------------------------------------------------------------------------------------

void BulletSimulation::RecordTriggerOverlaps(const btCollisionObject& a, const btCollisionObject& b) {
    // Runs inside Bullet's step, so it only records and calls no component. Each pair of parts is
    // tested, so two compounds can record the same colliders more than once; CollectTriggers
    // removes the repeats.
    ForEachConvexPart(a, [&](const btConvexShape& shapeA, const btTransform& frameA, int indexA) {
        ForEachConvexPart(b, [&](const btConvexShape& shapeB, const btTransform& frameB, int indexB) {
            if (ConvexOverlap(shapeA, frameA, shapeB, frameB))
                triggerOverlaps.emplace_back(ColliderOf(&a, indexA), ColliderOf(&b, indexB));
        });
    });
}

ColliderState* BulletSimulation::ColliderOf(const btCollisionObject* object, int index) {
    if (object->getUserIndex() == int(ObjectKind::COLLIDER))
        return static_cast<ColliderState*>(object->getUserPointer());
    if (object->getUserIndex() != int(ObjectKind::BODY)) return nullptr;
    const auto* body = static_cast<const BodyState*>(object->getUserPointer());
    if (body->solids.empty()) return nullptr;
    // The index is a child of the compound, in the order of the solids. Without a compound there
    // is a single solid, which the last line returns.
    if (body->compound && index >= 0 && static_cast<size_t>(index) < body->solids.size())
        return body->solids[static_cast<size_t>(index)];
    return body->solids.front();
}

// Turns this step's overlaps into enter and exit events by comparing them with the pairs of the
// step before.
void BulletSimulation::CollectTriggers() {
    scratchPairs.clear();
    for (auto [a, b] : triggerOverlaps) {
        if (!a || !b || a == b || a->owner->IsDestroyed() || b->owner->IsDestroyed()) continue;
        // The lower serial goes first, so that 7 with 3 and 3 with 7 both become the pair (3, 7).
        if (a->serial > b->serial) std::swap(a, b);
        TriggerPair pair{a->serial, b->serial, a->owner, b->owner, {}, {}};
        // The body's object is noted while the overlap lasts. Exits are copied from the older
        // list, so a body can hear of an exit even if the collider has since been taken off it.
        if (a->body) pair.bodyObjectA = &a->body->owner->GetSceneObject();
        if (b->body) pair.bodyObjectB = &b->body->owner->GetSceneObject();
        scratchPairs.push_back(pair);
    }
    auto less = [](const TriggerPair& x, const TriggerPair& y) {
        return x.serialA != y.serialA ? x.serialA < y.serialA : x.serialB < y.serialB;
    };
    auto same = [](const TriggerPair& x, const TriggerPair& y) {
        return x.serialA == y.serialA && x.serialB == y.serialB;
    };
    // Both the removal of repeats and the set differences below need this order, and all of them
    // must use the same comparison.
    std::sort(scratchPairs.begin(), scratchPairs.end(), less);
    scratchPairs.erase(std::unique(scratchPairs.begin(), scratchPairs.end(), same), scratchPairs.end());

    exits.clear();
    enters.clear();
    // With (1, 2) and (3, 7) before and (3, 7) and (4, 5) now, (1, 2) is an exit and (4, 5) an
    // enter; (3, 7) goes on silently.
    std::set_difference(pairs.begin(), pairs.end(), scratchPairs.begin(), scratchPairs.end(), std::back_inserter(exits),
                        less);
    std::set_difference(scratchPairs.begin(), scratchPairs.end(), pairs.begin(), pairs.end(),
                        std::back_inserter(enters), less);
    // The new pairs are in place before any callback runs, so a collider forgotten in a callback
    // is struck from the current list.
    pairs.swap(scratchPairs);
    for (size_t i = 0; i < exits.size(); ++i) Deliver(exits[i], false);
    for (size_t i = 0; i < enters.size(); ++i) Deliver(enters[i], true);
}

void BulletSimulation::Deliver(const TriggerPair& pair, bool enter) {
    // Components may destroy or deactivate anything from their callbacks: resolve handles each time.
    auto notifyObject = [&](SceneObject& object, const Handle<Collider>& other) {
        // The handles wait on a kept stack, by index: no allocation once it has grown.
        const size_t base = deliverTargets.size();
        // The targets are fixed before the first call, so a component added by a callback does not
        // hear of this event.
        for (const auto& component : object.Components()) deliverTargets.emplace_back(component.get());
        const size_t end = deliverTargets.size();
        for (size_t i = base; i < end; ++i) {
            Component* component = deliverTargets[i].Get();
            Collider* collider = other.Get();
            // Once the other collider is gone there is nothing left to report. The stack is still
            // cut back below.
            if (!collider) break;
            if (component && component->IsActiveAndEnabled())
                PhysicsWorld::DeliverTrigger(*component, *collider, enter);
        }
        // Cut back to where this call began, which leaves the entries of a delivery further out
        // untouched.
        deliverTargets.resize(base);
    };
    auto notifySide = [&](const Handle<Collider>& self, const Handle<SceneObject>& bodyObject,
                          const Handle<Collider>& other) {
        Collider* collider = self.Get();
        if (!collider) return;
        SceneObject& own = collider->GetSceneObject();
        notifyObject(own, other);
        // A collider on a child also tells the object of its body, but one on the body's own
        // object must not tell it twice.
        if (SceneObject* body = bodyObject.Get(); body && body != &own) notifyObject(*body, other);
    };
    notifySide(pair.a, pair.bodyObjectA, pair.b);
    notifySide(pair.b, pair.bodyObjectB, pair.a);
}

// ---- queries ---------------------------------------------------------------------------------------

bool BulletSimulation::Raycast(Vec3 origin, Vec3 direction, float distance, uint32_t layerMask, bool hitTriggers,
                               RaycastHit& hit) {
    struct Callback final : btCollisionWorld::RayResultCallback {
        uint32_t mask;
        bool triggers;
        int childIndex = -1;
        btVector3 normal{0, 0, 0};
        bool needsCollision(btBroadphaseProxy* proxy) const override { return QueryAccepts(proxy, mask, triggers); }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
            // Hits do not arrive sorted by distance. Lowering the closest fraction makes Bullet
            // report only nearer ones, so the last one recorded is the nearest.
            m_closestHitFraction = result.m_hitFraction;
            m_collisionObject = result.m_collisionObject;
            // For a compound Bullet passes the child's index as the triangle index. A plain shape
            // has no such info and gets -1.
            childIndex = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
            normal = normalInWorldSpace ? result.m_hitNormalLocal
                                        : m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
            return result.m_hitFraction;
        }
    };
    // Queued colliders must be in the world, and removed ones out of it, before the ray is cast.
    Flush();
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + direction * distance);
    Callback callback;
    callback.mask = layerMask;
    callback.triggers = hitTriggers;
    world->rayTest(from, to, callback);
    if (!callback.hasHit()) return false;
    ColliderState* collider = ColliderOf(callback.m_collisionObject, callback.childIndex);
    if (!collider) return false;
    hit.collider = collider->owner;
    // The fraction runs along the whole ray: 0.25 of a distance of 10 is 2.5. `direction` must
    // have unit length for this to be a distance in world units.
    hit.distance = float(callback.m_closestHitFraction) * distance;
    hit.point = origin + direction * hit.distance;
    // A zero normal cannot be normalised, so the hit then faces back along the ray.
    hit.normal = callback.normal.fuzzyZero() ? -direction : ToVec(callback.normal.normalized());
    return true;
}

int BulletSimulation::OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, uint32_t layerMask, bool hitTriggers,
                                 std::span<Collider*> results) {
    struct Callback final : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* query = nullptr;
        uint32_t mask = 0;
        bool triggers = false;
        std::vector<ColliderState*> found;
        bool needsCollision(btBroadphaseProxy* proxy) const override { return QueryAccepts(proxy, mask, triggers); }
        btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int index0,
                                 const btCollisionObjectWrapper* wrap1, int, int index1) override {
            // Bullet also reports points where the shapes are close but still apart; only a
            // negative distance is an overlap.
            if (point.getDistance() >= 0) return 0;
            // Bullet may pass the two objects in either order, so the query is recognised by its
            // address.
            const bool queryFirst = wrap0->getCollisionObject() == query;
            const btCollisionObject* other = queryFirst ? wrap1->getCollisionObject() : wrap0->getCollisionObject();
            if (ColliderState* collider = ColliderOf(other, queryFirst ? index1 : index0)) found.push_back(collider);
            return 0;
        }
    };
    Flush();
    btBoxShape box(ToBt(glm::max(halfExtents, Vec3(MIN_SHAPE_EXTENT))));
    const float smallest = std::min({halfExtents.x, halfExtents.y, halfExtents.z});
    // The same limit as in MakeShape: a smallest half size of 0.02 gives a margin of 0.01.
    box.setMargin(std::min(DEFAULT_MARGIN, btScalar(std::max(smallest, MIN_SHAPE_EXTENT) * MARGIN_FRACTION)));
    // The query object is never added to the world, so it needs neither a user pointer nor a
    // layer, and the callback's mask alone decides what it meets.
    btCollisionObject query;
    query.setCollisionShape(&box);
    query.setWorldTransform(ToBt(center, glm::normalize(rotation)));
    Callback callback;
    callback.query = &query;
    callback.mask = layerMask;
    callback.triggers = hitTriggers;
    world->contactTest(&query, callback);
    std::vector<ColliderState*>& found = callback.found;
    // One collider can give several contact points. Serials are unique, so after sorting its
    // entries are neighbours and `unique` removes the repeats.
    std::sort(found.begin(), found.end(),
              [](const ColliderState* a, const ColliderState* b) { return a->serial < b->serial; });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    // If `results` is too short, the colliders created first are kept. The return value is the
    // number written, not the number found.
    const size_t count = std::min(found.size(), results.size());
    for (size_t i = 0; i < count; ++i) results[i] = found[i]->owner;
    return static_cast<int>(count);
}

}  // namespace engine
