// Writes a Scene in the ".kvo" layout. Shared by the default data generator and the
// engine's test fixtures.
//
// Counts are written as the record holds them and arrays as they are, so a fixture can also
// describe a malformed file (a count that disagrees with its array, a track of the wrong length).
#pragma once

#include "engine/scene.h"

#include <cstdint>
#include <string>
#include <vector>

std::vector<uint8_t> WriteSceneFile(const Scene &scene);

// Sets a material's name (at most 9 characters are kept).
void SetMaterialName(SceneMaterial &material, const std::string &name);

// Makes the counts of a scene agree with its arrays (materialCount, cameraCount, objectCount,
// each object's vertexCount and faceCount).
void SyncSceneCounts(Scene &scene);
