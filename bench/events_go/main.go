// The reference for zorv's event fan-out: a minimal WebSocket server in Go's standard library with a
// goroutine per client. Once CLIENTS clients have connected to /ws it sends each of them EVENTS event
// messages like zorv's, in order, through a buffered channel per client.
//
// With a tool folder and a file listing the images, one path a line, it plays a batch instead: on
// POST /compress it compresses every listed GIF in place on a worker per processor, as zorv does (a
// synced backup, the tool writing a scratch file, the scratch file renamed over the image), and sends
// COMPRESS_START and COMPRESS_SUCCESS for each image to every client. With EVENTS_GO_IDLE=yes in its
// environment, the tools run in the idle scheduling class.
//
//	events_go PORT CLIENTS EVENTS
//	events_go PORT CLIENTS TOOLS LIST
package main

import (
	"crypto/sha1"
	"encoding/base64"
	"encoding/binary"
	"fmt"
	"io"
	"net/http"
	"os"
	"os/exec"
	"path/filepath"
	"runtime"
	"strconv"
	"strings"
	"sync"
)

const acceptGUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"

// textFrame is one unmasked WebSocket text frame holding payload.
func textFrame(payload []byte) []byte {
	frame := []byte{0x81}
	switch n := len(payload); {
	case n < 126:
		frame = append(frame, byte(n))
	case n <= 0xFFFF:
		frame = append(frame, 126, 0, 0)
		binary.BigEndian.PutUint16(frame[2:], uint16(n))
	default:
		frame = append(frame, 127, 0, 0, 0, 0, 0, 0, 0, 0)
		binary.BigEndian.PutUint64(frame[2:], uint64(n))
	}
	return append(frame, payload...)
}

// fanOut holds a queue per client; a client this far behind is dropped, like zorv's.
type fanOut struct {
	mu     sync.Mutex
	queues []chan []byte
}

func (f *fanOut) send(payload string) {
	frame := textFrame([]byte(payload))
	f.mu.Lock()
	for _, queue := range f.queues {
		select {
		case queue <- frame:
		default:
		}
	}
	f.mu.Unlock()
}

// compressInPlace keeps a synced backup of image, has the tool write a scratch file and renames it over
// the image; the compressed size.
func compressInPlace(tools, image, backup string) int64 {
	original, err := os.ReadFile(image)
	if err != nil {
		return -1
	}
	keep, err := os.Create(backup)
	if err != nil {
		return -1
	}
	keep.Write(original)
	keep.Sync()
	keep.Close()
	scratch := image + ".tmp"
	tool := []string{filepath.Join(tools, "gifsicle"), "-O5", "--lossy=30", "-o", scratch, image}
	if os.Getenv("EVENTS_GO_IDLE") == "yes" {
		tool = append([]string{"chrt", "-i", "0"}, tool...)
	}
	if exec.Command(tool[0], tool[1:]...).Run() != nil {
		return -1
	}
	if os.Rename(scratch, image) != nil {
		return -1
	}
	info, err := os.Stat(image)
	if err != nil {
		return -1
	}
	return info.Size()
}

// batch compresses the listed images on a worker per processor, telling every client of each.
func batch(clients *fanOut, tools string, images []string, backups string) {
	next := make(chan int)
	var wg sync.WaitGroup
	for w := 0; w < runtime.NumCPU(); w++ {
		wg.Add(1)
		go func() {
			defer wg.Done()
			for i := range next {
				id := strconv.Itoa(i + 1)
				clients.send(`{"kind":"COMPRESS_START","payload":{"id":"` + id + `"}}`)
				size := compressInPlace(tools, images[i], filepath.Join(backups, id))
				clients.send(`{"kind":"COMPRESS_SUCCESS","payload":{"compressed_size":` +
					strconv.FormatInt(size, 10) + `,"id":"` + id + `"}}`)
			}
		}()
	}
	for i := range images {
		next <- i
	}
	close(next)
	wg.Wait()
}

func main() {
	if len(os.Args) != 4 && len(os.Args) != 5 {
		fmt.Fprintln(os.Stderr, "usage: events_go PORT CLIENTS EVENTS | events_go PORT CLIENTS TOOLS LIST")
		os.Exit(2)
	}
	port := os.Args[1]
	clients, _ := strconv.Atoi(os.Args[2])
	events, _ := strconv.Atoi(os.Args[3])

	var fan fanOut
	mu := &fan.mu
	ready := make(chan struct{})

	http.HandleFunc("/ws", func(w http.ResponseWriter, r *http.Request) {
		sum := sha1.Sum([]byte(r.Header.Get("Sec-WebSocket-Key") + acceptGUID))
		conn, rw, err := w.(http.Hijacker).Hijack()
		if err != nil {
			return
		}
		defer conn.Close()
		rw.WriteString("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" +
			"Sec-WebSocket-Accept: " + base64.StdEncoding.EncodeToString(sum[:]) + "\r\n\r\n")
		if rw.Flush() != nil {
			return
		}
		queue := make(chan []byte, 8192)
		mu.Lock()
		fan.queues = append(fan.queues, queue)
		if len(fan.queues) == clients {
			close(ready)
		}
		mu.Unlock()
		// Nothing the client sends matters.
		go io.Copy(io.Discard, conn)
		for frame := range queue {
			if _, err := conn.Write(frame); err != nil {
				return
			}
		}
	})

	if len(os.Args) == 5 {
		list, err := os.ReadFile(os.Args[4])
		if err != nil {
			fmt.Fprintln(os.Stderr, err)
			os.Exit(1)
		}
		images := strings.Fields(string(list))
		backups, _ := os.MkdirTemp("", "events_go")
		defer os.RemoveAll(backups)
		http.HandleFunc("/compress", func(w http.ResponseWriter, r *http.Request) {
			<-ready
			go batch(&fan, os.Args[3], images, backups)
			w.Header().Set("Content-Type", "application/json; charset=utf-8")
			io.WriteString(w, `{"ack":true}`)
		})
	} else {
		go func() {
			<-ready
			for e := 1; e <= events; e++ {
				fan.send(`{"kind":"COMPRESS_SUCCESS","payload":{"compressed_size":9120,"id":"` + strconv.Itoa(e) + `"}}`)
			}
		}()
	}

	if err := http.ListenAndServe("127.0.0.1:"+port, nil); err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(1)
	}
}
