/*
 * Hands packets and markers over in order, with one mutex around all state and one condition to
 * wake a waiting Get. A node with a null packet is a marker. Get moves the data out and puts the
 * emptied record into Free, where the next Put finds it. FSize must fall by exactly what it rose
 * for each kind of node. Abort leaves the nodes queued but makes puts and Get fail until Start;
 * only Flush empties the queue.
 */
#include "engine/player/PacketQueue.h"

#include "engine/bindings/AVCodecStubs.h"

TPacketQueue::~TPacketQueue()
{
    // Flush moves the queued records into Free, so the loop below releases those too.
    Flush();
    for (AVPacket* p : Free) ff::av_packet_free(&p);
}

// The caller holds Mutex. Null means that no record could be allocated.
AVPacket* TPacketQueue::TakeRecord()
{
    if (!Free.empty()) {
        AVPacket* p = Free.back();
        Free.pop_back();
        return p;
    }
    return ff::av_packet_alloc();
}

void TPacketQueue::Recycle(AVPacket* APacket)
{
    ff::av_packet_unref(APacket);
    Free.push_back(APacket);
}

int TPacketQueue::Put(AVPacket* APacket)
{
    {
        std::lock_guard<std::mutex> g(Mutex);
        if (FAbort) {
            // The reference is dropped on failure too, so the caller never has to release it.
            ff::av_packet_unref(APacket);
            return -1;
        }
        AVPacket* rec = TakeRecord();
        if (!rec) {
            ff::av_packet_unref(APacket);
            return -1;
        }
        ff::av_packet_move_ref(rec, APacket);
        Nodes.push_back({rec});
        ++FCount;
        FSize += rec->size + int(sizeof(TNode) + sizeof(AVPacket));
    }
    Cond.notify_all();
    return 0;
}

int TPacketQueue::PutEmpty()
{
    std::lock_guard<std::mutex> g(Mutex);
    if (FAbort) return -1;
    AVPacket* rec = TakeRecord();
    if (!rec) return -1;
    Nodes.push_back({rec});
    ++FCount;
    FSize += int(sizeof(TNode) + sizeof(AVPacket));
    Cond.notify_all();
    return 0;
}

int TPacketQueue::PutFlush(int ASerial)
{
    std::lock_guard<std::mutex> g(Mutex);
    if (FAbort) return -1;
    Nodes.push_back({nullptr, ASerial});
    ++FCount;
    FSize += int(sizeof(TNode));
    Cond.notify_all();
    return 0;
}

int TPacketQueue::PutStall()
{
    std::lock_guard<std::mutex> g(Mutex);
    if (FAbort) return -1;
    Nodes.push_back({nullptr, 0, true});
    ++FCount;
    FSize += int(sizeof(TNode));
    Cond.notify_all();
    return 0;
}

int TPacketQueue::Get(AVPacket* APacket, bool ABlock, bool& AFlush, int* ASerial, bool* AStall)
{
    std::unique_lock<std::mutex> g(Mutex);
    for (;;) {
        // Tested before the nodes, so packets still queued at an abort are not delivered.
        if (FAbort) return -1;
        if (!Nodes.empty()) {
            TNode n = Nodes.front();
            Nodes.pop_front();
            --FCount;
            if (AStall) *AStall = n.Stall;
            AFlush = n.Packet == nullptr && !n.Stall;
            if (AFlush && ASerial) *ASerial = n.Serial;
            if (n.Packet) {
                // The size is read before the move, which resets the source packet.
                FSize -= n.Packet->size + int(sizeof(TNode) + sizeof(AVPacket));
                ff::av_packet_move_ref(APacket, n.Packet);
                Free.push_back(n.Packet);
            } else {
                FSize -= int(sizeof(TNode));
            }
            return 1;
        }
        if (!ABlock) return 0;
        // The loop tests everything again after waking, because a wake-up does not promise a node.
        Cond.wait(g);
    }
}

void TPacketQueue::Flush()
{
    std::lock_guard<std::mutex> g(Mutex);
    for (TNode& n : Nodes)
        if (n.Packet) Recycle(n.Packet);
    Nodes.clear();
    FCount = 0;
    FSize = 0;
}

void TPacketQueue::Abort()
{
    {
        std::lock_guard<std::mutex> g(Mutex);
        FAbort = true;
    }
    Cond.notify_all();
}

void TPacketQueue::Start()
{
    std::lock_guard<std::mutex> g(Mutex);
    FAbort = false;
}

bool TPacketQueue::Aborted()
{
    std::lock_guard<std::mutex> g(Mutex);
    return FAbort;
}

int TPacketQueue::Count()
{
    std::lock_guard<std::mutex> g(Mutex);
    return FCount;
}

int TPacketQueue::Size()
{
    std::lock_guard<std::mutex> g(Mutex);
    return FSize;
}
