import { useEffect, useState } from "preact/hooks";
import type { Account } from "../commands";
import { Button } from "../controls/Button";
import { Confirmation } from "../controls/Confirmation";
import { Icon } from "../controls/Icon";
import { TaskNotice } from "../controls/Notice";
import { Empty, Pane, Pending, Row } from "../controls/Pane";
import { codexRunsCaveat, type Accounts } from "../state/accounts";
import { workOf, type Client } from "../state/clients";
import { useTask } from "../state/task";

export function AccountsView({ accounts, codex }: { accounts: Accounts; codex: Client }) {
  const { list, task, adding, cancel } = accounts;
  const cancelling = useTask();
  const [removing, setRemoving] = useState<string>();
  const blocked = task.busy || codex.blocked;
  // Its own progress is in sight where that is a stop.
  const codexWork = codex.task.busy?.name !== "stop" && workOf(codex);
  const hasUnlistedLogin = codex.status.value?.officialLogin && list.value?.every(({ active }) => !active);
  // The user may have signed in or out in Codex itself.
  useEffect(() => void list.reload(), []);
  // Work such as a switch may make the account Codex's own: a question asked before it is no longer the user's.
  useEffect(() => void (blocked && setRemoving(undefined)), [blocked]);

  // Stopping Codex answers the refusal to add a sign-in while it runs.
  function stopCodex() {
    task.dismiss();
    return codex.stop();
  }

  function accountRow(account: Account) {
    const { accountId, email, planType, active, signedOut } = account;
    const inUse = active && !codex.status.value?.configured;
    const plan = planType ? `ChatGPT ${planType.replace(/^./, (first) => first.toUpperCase())}` : "ChatGPT";
    return (
      <Row
        key={accountId}
        done={inUse}
        badge={<Icon glyph={inUse ? "check" : "accounts"} />}
        title={email}
        text={
          signedOut
            ? "这个登录已在 Codex 里退出或被替换，可能已经失效。切换时会先向登录服务确认；失效时请点「添加账号」，用这个账号重新登录一次。"
            : plan
        }
        progress={task.busy?.name === accountId ? task.busy : undefined}
        buttons={
          inUse ? (
            <span class="summary good">正在使用</span>
          ) : (
            <>
              <Button blocked={blocked} onClick={() => accounts.switchTo(accountId)}>
                切换
              </Button>
              {!active && (
                <Button blocked={blocked} onClick={() => setRemoving(accountId)}>
                  删除
                </Button>
              )}
            </>
          )
        }
      >
        {removing === accountId && !blocked && (
          <Confirmation
            warning={`从列表中删除 ${email}？以后要再切换到它，需要重新登录添加。`}
            confirmLabel="删除"
            action={() => accounts.remove(account)}
            onClose={() => setRemoving(undefined)}
          />
        )}
      </Row>
    );
  }

  return (
    <Pane
      glyph="accounts"
      title="官方账号"
      about={codexWork ? `${codexWork}，完成后才能添加或切换账号。` : "添加或切换账号会断开 Codex 的网关连接"}
      tools={
        <Button look="primary" blocked={blocked} onClick={accounts.add}>
          添加账号
        </Button>
      }
      footer={[
        <TaskNotice task={cancelling} />,
        <TaskNotice task={task} />,
        codex.task.outcome?.name === "stop" && <TaskNotice task={codex.task} />,
        codex.waitsFor && <p class="remark">{codex.waitsFor}</p>,
      ]}
    >
      {codex.running && (
        <div class="card">
          <Row
            badge={<Icon glyph="codex" />}
            title="Codex 正在运行"
            text="切换账号之前，需要先完全退出 Codex（含托盘）。"
            progress={codex.task.busy?.name === "stop" ? codex.task.busy : undefined}
            buttons={
              // A sign-in waits for the browser alone, and is what asks for Codex to be stopped.
              <Button blocked={adding ? codex.blocked : blocked} onClick={stopCodex}>
                停止
              </Button>
            }
          >
            {codex.question?.about === "stop" && <Confirmation {...codex.question} onClose={codex.dropQuestion} />}
          </Row>
        </div>
      )}
      {adding && (
        <div class="card">
          <Row
            badge={<Icon glyph="link" />}
            title="正在添加账号"
            progress={codex.running ? { ...adding, detail: `${adding.detail}${codexRunsCaveat}` } : adding}
            buttons={
              cancel && (
                <Button onClick={() => cancelling.run("cancel", "", async () => void (await cancel()))}>
                  取消登录
                </Button>
              )
            }
          />
        </div>
      )}
      {!list.value && <Pending query={list} />}
      {hasUnlistedLogin && (
        <div class="card">
          <Row
            badge={<Icon glyph="accounts" />}
            title="Codex 现有的登录"
            text="添加或切换账号之前，会先把它存入列表，以便切换回来。"
          />
        </div>
      )}
      {list.value?.length === 0 && !adding && !hasUnlistedLogin && (
        <Empty glyph="accounts" title="还没有保存的账号">
          <p>在浏览器中登录一次 ChatGPT，以后就能随时切换。</p>
        </Empty>
      )}
      {Boolean(list.value?.length) && <div class="card">{list.value?.map(accountRow)}</div>}
      <p class="remark">
        添加或切换账号会替换 Codex 当前的登录或 API Key。登录会留在这个列表里；API Key
        等无法存入列表的内容，副本保存在：
        <br />
        %LOCALAPPDATA%\ZARV Divudud\Backups\codex
      </p>
    </Pane>
  );
}
