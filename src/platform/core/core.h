#pragma once
// The engine core in one include: objects, components, transforms, scenes, time, routines,
// events, templates, the main-thread hand-over, random numbers and logging.

#include "platform/core/component.h"    // Component and its hooks, routines, invokes
#include "platform/core/engine.h"       // Engine, EngineSystem, the frame
#include "platform/core/event.h"        // Event<Args...>
#include "platform/core/game_object.h"  // GameObject, Transform
#include "platform/core/log.h"          // InitLogging, LogCapture
#include "platform/core/main_thread.h"  // MainThread::Post
#include "platform/core/math.h"         // Vector2/3, Quaternion, Color, Rect, Matrix4x4, Mathf
#include "platform/core/object.h"       // Object, ObjectId, Ref<T>
#include "platform/core/random.h"       // Random
#include "platform/core/routine.h"      // Routine and its waits
#include "platform/core/scene.h"        // Scene, SceneManager, AsyncOperation
#include "platform/core/template.h"     // Template
#include "platform/core/time.h"         // Time, Clock
