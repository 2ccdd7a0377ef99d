/*
 * Owns the device-local vertex and index buffers of one mesh, plus the level ranges, texture list
 * and hashes taken from it. Three paths fill the buffers through host-visible staging buffers. The
 * constructor records and submits its own copies. RecordUpload records them into a caller's
 * command buffer with queue-ownership barriers and hands the staging buffers back. Update rebuilds
 * the mesh and copies only what the hashes show has changed. Bind and Draw then work per level
 * from ranges_.
 */
#include "scene/ObjectModel.h"

#include "assets/ObjectLoader.h"

#include <stdexcept>

namespace cvn {
namespace {

constexpr vk::DeviceSize kIndexSize = sizeof(std::uint16_t);
constexpr vk::DeviceSize kPacked = 1;

std::unique_ptr<VkeBuffer> MakeStaging(VkeDevice& device, vk::DeviceSize instanceSize,
                                       std::size_t count)
{
    // Host-visible and coherent, so data written through the mapping needs no flush; used only as
    // a copy source.
    return std::make_unique<VkeBuffer>(device, instanceSize, static_cast<std::uint32_t>(count),
                                       vk::BufferUsageFlagBits::eTransferSrc,
                                       vk::MemoryPropertyFlagBits::eHostVisible |
                                           vk::MemoryPropertyFlagBits::eHostCoherent,
                                       kPacked, AllocationMapped | AllocationHostSequentialWrite);
}

// Transfer source too, so that a model can be read back (tests, captures).
std::unique_ptr<VkeBuffer> MakeDeviceBuffer(VkeDevice& device, vk::DeviceSize instanceSize,
                                            std::size_t count, vk::BufferUsageFlags usage)
{
    return std::make_unique<VkeBuffer>(
        device, instanceSize, static_cast<std::uint32_t>(count),
        usage | vk::BufferUsageFlagBits::eTransferDst | vk::BufferUsageFlagBits::eTransferSrc,
        vk::MemoryPropertyFlagBits::eDeviceLocal, kPacked, AllocationDedicated);
}

std::unique_ptr<VkeBuffer> VertexStaging(VkeDevice& device, const ObjectMesh& mesh)
{
    return MakeStaging(device, sizeof(ObjectVertex), mesh.vertices.size());
}

std::unique_ptr<VkeBuffer> IndexStaging(VkeDevice& device, const ObjectMesh& mesh)
{
    return MakeStaging(device, kIndexSize, mesh.indices.size());
}

void RequireVertices(const ObjectMesh& mesh)
{
    if (!mesh.HasVertices()) {
        throw std::invalid_argument("The mesh of \"" + mesh.name +
                                    "\" has no vertices and cannot become a model");
    }
}

// Whether a buffer of instanceSize × count bytes holds what is to be copied.
bool Fits(const VkeBuffer* buffer, vk::DeviceSize instanceSize, std::size_t count)
{
    // Both element size and count must cover the new data. A null buffer never fits, which forces
    // a new one.
    return buffer != nullptr && buffer->GetInstanceSize() >= instanceSize &&
           buffer->GetInstanceCount() >= count;
}

} // namespace

ObjectModel::ObjectModel(VkeDevice& device) : device_(&device) {}

ObjectModel::ObjectModel(VkeDevice& device, ObjectMesh&& mesh) : device_(&device)
{
    RequireVertices(mesh);
    TakeMeshDescription(mesh);
    // The staging buffers outlive the submission, which waits for the copies.
    std::unique_ptr<VkeBuffer> vertexStaging;
    std::unique_ptr<VkeBuffer> indexStaging;
    // The staging buffers are made during recording so each copy has its source; the closing
    // barrier makes the copies visible to vertex input.
    device.RecordSingleTimeCommands([&](vk::CommandBuffer commands) {
        vertexStaging = VertexStaging(device, mesh);
        if (hasIndexBuffer_) {
            indexStaging = IndexStaging(device, mesh);
        }
        UploadVertices(commands, *vertexStaging, mesh);
        if (hasIndexBuffer_) {
            UploadIndices(commands, *indexStaging, mesh);
        }
        RecordReadBarrier(commands, true, hasIndexBuffer_);
    });
}

std::unique_ptr<ObjectModel> ObjectModel::Create(VkeDevice& device, const ObjectLoader& loader,
                                                 const LoadedObject& object)
{
    ObjectMesh mesh;
    BuildObjectMesh(mesh, loader, object);
    if (!mesh.HasVertices()) {
        // A mesh without vertices is not an error here: the caller gets null.
        return nullptr;
    }
    return std::make_unique<ObjectModel>(device, std::move(mesh));
}

void ObjectModel::TakeMeshDescription(ObjectMesh& mesh)
{
    ranges_ = std::move(mesh.ranges);
    textures_ = std::move(mesh.textures);
    loaderIndex_ = mesh.loader_index;
    vertexHash_ = mesh.vertex_hash;
    indexHash_ = mesh.index_hash;
    name_ = std::move(mesh.name);
    // The mesh's ranges, textures and name are moved out; only its vertices and indices are used
    // afterwards.
    hasIndexBuffer_ = !mesh.indices.empty();
}

void ObjectModel::UploadVertices(vk::CommandBuffer commands, VkeBuffer& staging,
                                 const ObjectMesh& mesh)
{
    staging.WriteToBuffer(mesh.vertices.data());
    // Replaces vertexBuffer_. UpdateVertexBuffer moves the old buffer into its replaced list
    // before calling this.
    vertexBuffer_ = MakeDeviceBuffer(*device_, sizeof(ObjectVertex), mesh.vertices.size(),
                                     vk::BufferUsageFlagBits::eVertexBuffer);
    staging.RecordCopyTo(*vertexBuffer_, commands, sizeof(ObjectVertex) * mesh.vertices.size());
}

void ObjectModel::UploadIndices(vk::CommandBuffer commands, VkeBuffer& staging,
                                const ObjectMesh& mesh)
{
    staging.WriteToBuffer(mesh.indices.data());
    indexBuffer_ = MakeDeviceBuffer(*device_, kIndexSize, mesh.indices.size(),
                                    vk::BufferUsageFlagBits::eIndexBuffer);
    staging.RecordCopyTo(*indexBuffer_, commands, kIndexSize * mesh.indices.size());
}

ObjectModel::StagingBuffers ObjectModel::RecordUpload(ObjectMesh&& mesh, vk::CommandBuffer commands,
                                                      bool sameFamily, std::uint32_t transferFamily,
                                                      std::uint32_t graphicsFamily,
                                                      std::vector<vk::BufferMemoryBarrier>& release,
                                                      std::vector<vk::BufferMemoryBarrier>& acquire)
{
    RequireVertices(mesh);
    TakeMeshDescription(mesh);
    // Returned so the caller can keep the copy sources alive until the recorded commands have
    // executed.
    StagingBuffers staging;
    staging.vertices = VertexStaging(*device_, mesh);
    if (hasIndexBuffer_) {
        staging.indices = IndexStaging(*device_, mesh);
    }
    UploadVertices(commands, *staging.vertices, mesh);
    if (hasIndexBuffer_) {
        UploadIndices(commands, *staging.indices, mesh);
    }

    // Index buffers are read as indices, not as vertex attributes.
    const vk::AccessFlags vertexRead = vk::AccessFlagBits::eVertexAttributeRead;
    const vk::AccessFlags indexRead = vk::AccessFlagBits::eIndexRead;
    const vk::AccessFlags write = vk::AccessFlagBits::eTransferWrite;
    // With one queue family, the release barrier alone makes the writes visible to vertex reads.
    // With two, it gives up ownership with no destination access, and the matching acquire barrier
    // grants it on the graphics side.
    release.push_back(vertexBuffer_->MakeBarrier(write, sameFamily ? vertexRead : vk::AccessFlags{},
                                                 transferFamily, graphicsFamily));
    if (hasIndexBuffer_) {
        release.push_back(indexBuffer_->MakeBarrier(
            write, sameFamily ? indexRead : vk::AccessFlags{}, transferFamily, graphicsFamily));
    }
    if (!sameFamily) {
        acquire.push_back(
            vertexBuffer_->MakeBarrier({}, vertexRead, transferFamily, graphicsFamily));
        if (hasIndexBuffer_) {
            acquire.push_back(
                indexBuffer_->MakeBarrier({}, indexRead, transferFamily, graphicsFamily));
        }
    }
    return staging;
}

void ObjectModel::Update(const ObjectLoader& loader, const LoadedObject& object,
                         std::vector<std::unique_ptr<VkeBuffer>>& replaced)
{
    // Handles carry the loader index in their low half; an object of another loader would rebuild
    // this model from the wrong folder.
    if (loaderIndex_ != GetHandleLoaderIndex(object.handle)) {
        throw std::invalid_argument(
            "Attempted model update from world object that did not come from the same loader");
    }
    ObjectMesh mesh;
    BuildObjectMesh(mesh, loader, object);
    // When both hashes match, nothing is uploaded, e.g. a face texture set to the value it already
    // had.
    if (mesh.vertex_hash == vertexHash_ && mesh.index_hash == indexHash_) {
        return;
    }
    // An edit that leaves no vertices throws here, before any member changes.
    RequireVertices(mesh);
    ranges_ = std::move(mesh.ranges);
    textures_ = std::move(mesh.textures);
    hasIndexBuffer_ = !mesh.indices.empty();

    device_->RecordSingleTimeCommands([&](vk::CommandBuffer commands) {
        // A frame in flight may still read a buffer that is about to be
        // overwritten in place: the copies wait for vertex input to finish.
        commands.pipelineBarrier(vk::PipelineStageFlagBits::eVertexInput,
                                 vk::PipelineStageFlagBits::eTransfer, {},
                                 vk::MemoryBarrier(vk::AccessFlagBits::eVertexAttributeRead |
                                                       vk::AccessFlagBits::eIndexRead,
                                                   vk::AccessFlagBits::eTransferWrite),
                                 {}, {});
        // Read before the update helpers store the new hashes.
        const bool vertices = mesh.vertex_hash != vertexHash_;
        const bool indices = mesh.index_hash != indexHash_;
        if (vertices) {
            std::unique_ptr<VkeBuffer> staging = VertexStaging(*device_, mesh);
            UpdateVertexBuffer(commands, *staging, mesh, replaced);
            // The staging buffer goes to the replaced list, so it outlives the recorded copy like
            // the buffers it feeds.
            replaced.push_back(std::move(staging));
        }
        if (indices && hasIndexBuffer_) {
            std::unique_ptr<VkeBuffer> staging = IndexStaging(*device_, mesh);
            UpdateIndexBuffer(commands, *staging, mesh, replaced);
            replaced.push_back(std::move(staging));
        } else if (indices) {
            replaced.push_back(std::move(indexBuffer_));
            indexHash_ = mesh.index_hash;
        }
        // Only the parts that were written need the read barrier.
        RecordReadBarrier(commands, vertices, indices && hasIndexBuffer_);
    });
}

void ObjectModel::UpdateVertexBuffer(vk::CommandBuffer commands, VkeBuffer& staging,
                                     const ObjectMesh& mesh,
                                     std::vector<std::unique_ptr<VkeBuffer>>& replaced)
{
    // If the buffer fits, it is overwritten in place behind the barrier recorded in Update.
    // Otherwise the old buffer goes to replaced and a new one is allocated.
    if (Fits(vertexBuffer_.get(), sizeof(ObjectVertex), mesh.vertices.size())) {
        staging.WriteToBuffer(mesh.vertices.data());
        staging.RecordCopyTo(*vertexBuffer_, commands, sizeof(ObjectVertex) * mesh.vertices.size());
    } else {
        replaced.push_back(std::move(vertexBuffer_));
        UploadVertices(commands, staging, mesh);
    }
    vertexHash_ = mesh.vertex_hash;
}

void ObjectModel::UpdateIndexBuffer(vk::CommandBuffer commands, VkeBuffer& staging,
                                    const ObjectMesh& mesh,
                                    std::vector<std::unique_ptr<VkeBuffer>>& replaced)
{
    if (Fits(indexBuffer_.get(), kIndexSize, mesh.indices.size())) {
        staging.WriteToBuffer(mesh.indices.data());
        staging.RecordCopyTo(*indexBuffer_, commands, kIndexSize * mesh.indices.size());
    } else {
        replaced.push_back(std::move(indexBuffer_));
        UploadIndices(commands, staging, mesh);
    }
    indexHash_ = mesh.index_hash;
}

void ObjectModel::RecordReadBarrier(vk::CommandBuffer commands, bool vertices, bool indices) const
{
    vk::AccessFlags reads;
    if (vertices) {
        reads |= vk::AccessFlagBits::eVertexAttributeRead;
    }
    if (indices) {
        reads |= vk::AccessFlagBits::eIndexRead;
    }
    if (reads) {
        commands.pipelineBarrier(
            vk::PipelineStageFlagBits::eTransfer, vk::PipelineStageFlagBits::eVertexInput, {},
            vk::MemoryBarrier(vk::AccessFlagBits::eTransferWrite, reads), {}, {});
    }
}

void ObjectModel::Bind(vk::CommandBuffer commands, std::size_t level) const
{
    // level must name one of the model's levels.
    const ObjectLodRange& range = ranges_[level];
    // An offset at the end of a buffer is invalid even for nothing to draw.
    if (range.vertex_count == 0) {
        return;
    }
    // Example: a level starting at vertex 100 is bound at 100 × sizeof(ObjectVertex) bytes, and
    // one starting at index 300 at byte 600. Draw therefore passes zero offsets, and the level's
    // relative indices reach its own vertices.
    commands.bindVertexBuffers(0, vertexBuffer_->GetBuffer(),
                               vk::DeviceSize{range.first_vertex * sizeof(ObjectVertex)});
    if (hasIndexBuffer_ && range.index_count > 0) {
        commands.bindIndexBuffer(indexBuffer_->GetBuffer(), range.first_index * kIndexSize,
                                 vk::IndexType::eUint16);
    }
}

void ObjectModel::Draw(vk::CommandBuffer commands, std::size_t level) const
{
    const ObjectLodRange& range = ranges_[level];
    // Bind bound nothing for such a level.
    if (range.vertex_count == 0) {
        return;
    }
    // Without an index buffer, the level's vertices are drawn in order. With one, a level that has
    // vertices but no faces draws nothing.
    if (!hasIndexBuffer_) {
        commands.draw(static_cast<std::uint32_t>(range.vertex_count), 1, 0, 0);
    } else if (range.index_count > 0) {
        commands.drawIndexed(static_cast<std::uint32_t>(range.index_count), 1, 0, 0, 0);
    }
}

} // namespace cvn
