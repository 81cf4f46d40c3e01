// The reference for zorv's event fan-out: a minimal WebSocket server in Go's standard library with a
// goroutine per client. Once CLIENTS clients have connected to /ws it sends each of them EVENTS event
// messages like zorv's, in order, through a buffered channel per client.
//
//	events_go PORT CLIENTS EVENTS
package main

import (
	"crypto/sha1"
	"encoding/base64"
	"encoding/binary"
	"fmt"
	"io"
	"net/http"
	"os"
	"strconv"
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

func main() {
	if len(os.Args) != 4 {
		fmt.Fprintln(os.Stderr, "usage: events_go PORT CLIENTS EVENTS")
		os.Exit(2)
	}
	port := os.Args[1]
	clients, _ := strconv.Atoi(os.Args[2])
	events, _ := strconv.Atoi(os.Args[3])

	var mu sync.Mutex
	var queues []chan []byte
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
		queues = append(queues, queue)
		if len(queues) == clients {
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

	go func() {
		<-ready
		for e := 1; e <= events; e++ {
			frame := textFrame([]byte(`{"kind":"COMPRESS_SUCCESS","payload":{"compressed_size":9120,"id":"` + strconv.Itoa(e) + `"}}`))
			mu.Lock()
			for _, queue := range queues {
				select {
				case queue <- frame:
				default: // a client this far behind is dropped, like zorv's
				}
			}
			mu.Unlock()
		}
	}()

	if err := http.ListenAndServe("127.0.0.1:"+port, nil); err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(1)
	}
}
