#pragma once
// The GPU form of one loaded object: one vertex buffer and one 16-bit index
// buffer holding all its levels of detail one after another, the range of
// each level, and the folder textures its vertices' texture slots select (the
// model is drawn with its own folder's texture table, or a texture set's).
//
// Uploads: at once on the main thread (Create, the mesh constructor), or
// recorded into a load job's command buffer on the load worker (RecordUpload,
// usable once that buffer has run and the acquire barriers are recorded).
// Update rebuilds the mesh after the game changed face textures and
// re-uploads only what changed; a buffer it replaces goes to the caller.
// Destroying a model destroys its buffers at once: an owner whose frames may
// still read them first hands them to a deletion queue (PushModelBuffers).

#include "render/VkeBuffer.h"
#include "scene/ObjectMesh.h"

#include <memory>
#include <string>
#include <vector>

namespace cvn {

class ObjectLoader;

class ObjectModel
{
public:
    // The staging buffers of a recorded upload; the caller keeps them until
    // the command buffer has run. No index buffer without indices.
    struct StagingBuffers
    {
        std::unique_ptr<VkeBuffer> vertices;
        std::unique_ptr<VkeBuffer> indices;
    };

    // An empty model for RecordUpload.
    explicit ObjectModel(VkeDevice& device);
    // Uploads the mesh's vertices and indices and waits for the upload.
    ObjectModel(VkeDevice& device, ObjectMesh&& mesh);
    ObjectModel(const ObjectModel&) = delete;
    ObjectModel& operator=(const ObjectModel&) = delete;

    // Builds the object's mesh and uploads it; null for an object without
    // vertices (a buffer cannot be empty), so such an object draws nothing.
    [[nodiscard]] static std::unique_ptr<ObjectModel>
    Create(VkeDevice& device, const ObjectLoader& loader, const LoadedObject& object);

    // Write the mesh into the staging buffer, (re)create the device buffer
    // and record the copy.
    void UploadVertices(vk::CommandBuffer commands, VkeBuffer& staging, const ObjectMesh& mesh);
    void UploadIndices(vk::CommandBuffer commands, VkeBuffer& staging, const ObjectMesh& mesh);

    // Takes the mesh over and records its upload into a load job's command
    // buffer. Appends the release barriers (vertex buffer, then index buffer)
    // and, across queue families, the acquire barriers for the graphics queue.
    // The mesh must have vertices (invalid_argument otherwise).
    [[nodiscard]] StagingBuffers RecordUpload(ObjectMesh&& mesh, vk::CommandBuffer commands,
                                              bool sameFamily, std::uint32_t transferFamily,
                                              std::uint32_t graphicsFamily,
                                              std::vector<vk::BufferMemoryBarrier>& release,
                                              std::vector<vk::BufferMemoryBarrier>& acquire);

    // Rebuilds the mesh of the object (of this model's loader, else
    // std::invalid_argument) and re-uploads what changed, reusing a buffer
    // that is large enough; replaced buffers and the staging buffers are
    // appended to `replaced`. Waits for the upload.
    void Update(const ObjectLoader& loader, const LoadedObject& object,
                std::vector<std::unique_ptr<VkeBuffer>>& replaced);
    void UpdateVertexBuffer(vk::CommandBuffer commands, VkeBuffer& staging, const ObjectMesh& mesh,
                            std::vector<std::unique_ptr<VkeBuffer>>& replaced);
    void UpdateIndexBuffer(vk::CommandBuffer commands, VkeBuffer& staging, const ObjectMesh& mesh,
                           std::vector<std::unique_ptr<VkeBuffer>>& replaced);

    // Bind a level's buffers at its offsets, then draw it.
    void Bind(vk::CommandBuffer commands, std::size_t level) const;
    void Draw(vk::CommandBuffer commands, std::size_t level) const;

    // For a deletion queue: the model keeps empty buffer pointers.
    [[nodiscard]] std::unique_ptr<VkeBuffer> TakeVertexBuffer() { return std::move(vertexBuffer_); }
    [[nodiscard]] std::unique_ptr<VkeBuffer> TakeIndexBuffer() { return std::move(indexBuffer_); }

    // The loader whose objects may update this model; set when a load
    // result's loader is registered.
    void SetLoaderIndex(std::int32_t loaderIndex) { loaderIndex_ = loaderIndex; }
    std::int32_t GetLoaderIndex() const { return loaderIndex_; }
    const std::vector<ObjectLodRange>& GetRanges() const { return ranges_; }
    const std::vector<std::uint16_t>& GetTextures() const { return textures_; }
    const std::string& GetName() const { return name_; }
    bool HasIndexBuffer() const { return hasIndexBuffer_; }
    const VkeBuffer* GetVertexBuffer() const { return vertexBuffer_.get(); }
    const VkeBuffer* GetIndexBuffer() const { return indexBuffer_.get(); }
    std::uint64_t GetVertexHash() const { return vertexHash_; }
    std::uint64_t GetIndexHash() const { return indexHash_; }

private:
    void TakeMeshDescription(ObjectMesh& mesh);
    // Records the barrier that lets later draws read what this command buffer copied.
    void RecordReadBarrier(vk::CommandBuffer commands, bool vertices, bool indices) const;

    VkeDevice* device_;
    std::unique_ptr<VkeBuffer> vertexBuffer_;
    std::unique_ptr<VkeBuffer> indexBuffer_;
    bool hasIndexBuffer_ = false;
    std::vector<ObjectLodRange> ranges_;
    std::vector<std::uint16_t> textures_;
    std::int32_t loaderIndex_ = 0;
    std::uint64_t vertexHash_ = 0;
    std::uint64_t indexHash_ = 0;
    std::string name_;
};

} // namespace cvn
